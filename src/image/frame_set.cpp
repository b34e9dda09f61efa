// Frame-set files: parsing, descrambling, and decoding a frame's JPEGs into a pixel buffer.
// libjpeg's fatal errors jump back through our own error manager, so a damaged frame ends its
// decode instead of the process. The functions that set the jump point hold no object with a
// destructor between setjmp and the libjpeg calls.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include "image/frame_set.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace corvane::image {

// ScrambleFramePart XORs each part with this key, restarting it every kFrameSetScrambleLength
// bytes.
const uint8_t kFrameSetScramble[kFrameSetScrambleLength] = {
    0x5A, 0xC3, 0x96, 0x3C, 0xA5, 0x69, 0x0F, 0xF0, 0x71, 0x8E, 0x2D, 0xD2, 0x47, 0xB8, 0x1E, 0xE1};

namespace {

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  // Little-endian; only the top byte is widened before shifting, since a byte shifted by 24 as int
  // could reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

void Write32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Installed as libjpeg's fatal-error handler: jumps back to the setjmp of the function that set up
// this manager, which destroys the decompressor and returns false.
void OnError(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
// Drops libjpeg's warnings and trace messages.
void OnMessage(j_common_ptr, int) {}

// What one JPEG of a frame is to become: colour rows written as B, G, R with alpha 255, or
// samples written into the alpha bytes.
struct JpegPass {
  std::span<const uint8_t> data;
  bool alpha = false;
  // Filled by the header pass.
  int32_t width = 0, height = 0, components = 0;
};

// Reads the header: false when the data is no JPEG.
bool ReadJpegHeader(JpegPass& pass) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, pass.data.data(), static_cast<unsigned long>(pass.data.size()));
  jpeg_read_header(&info, TRUE);
  // Capped at the largest int32_t so the sizes compare with the signed buffer sizes.
  pass.width = static_cast<int32_t>(std::min<JDIMENSION>(info.image_width, 0x7FFFFFFF));
  pass.height = static_cast<int32_t>(std::min<JDIMENSION>(info.image_height, 0x7FFFFFFF));
  pass.components = info.num_components;
  jpeg_destroy_decompress(&info);
  return true;
}

// Decodes into `pixels` (already the picture's size). False when libjpeg failed part way.
bool DecodeJpegRows(const JpegPass& pass, PixelBuffer& pixels, std::vector<uint8_t>& row) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, pass.data.data(), static_cast<unsigned long>(pass.data.size()));
  jpeg_read_header(&info, TRUE);
  // Colour comes out as R, G, B triples reordered below; alpha as one grey sample per pixel,
  // written only to the alpha byte so the colour already there stays.
  info.out_color_space = pass.alpha ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int32_t width = pixels.width();
  // Stops at whichever of the JPEG and the buffer has fewer rows.
  while (info.output_scanline < info.output_height &&
         info.output_scanline < static_cast<JDIMENSION>(pixels.height())) {
    const int32_t y = static_cast<int32_t>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* out = pixels.Row(y);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      if (pass.alpha) {
        out[3] = row[x];
      } else {
        out[0] = row[x * 3 + 2];
        out[1] = row[x * 3 + 1];
        out[2] = row[x * 3];
        out[3] = 255;
      }
    }
  }
  // Aborting instead of finishing lets decoding end before the last scanline has been read.
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

// A second XOR with the same key restores the bytes, so this one function scrambles when building
// and descrambles when parsing.
void ScrambleFramePart(std::span<uint8_t> part) {
  for (size_t i = 0; i < part.size(); ++i)
    part[i] ^= kFrameSetScramble[i % kFrameSetScrambleLength];
}

// Count sits at byte 8, the alpha flag at 12, three signed values at 16, 20 and 24; then come
// three tables of count entries, holding positions, colour lengths and alpha lengths, and each
// frame's alpha bytes follow its colour bytes.
bool ParseFrameSet(std::vector<uint8_t> file, FrameSet* out, std::string* why) {
  if (file.size() < kFrameSetHeaderBytes) {
    *why = "the header is incomplete";
    return false;
  }
  FrameSet set;
  set.count = Read32(file, 8);
  set.alpha = Read32(file, 12);
  for (int i = 0; i < 3; ++i) set.values[i] = static_cast<int32_t>(Read32(file, 16 + 4 * i));
  if (set.count == 0) {
    *why = "the frame count is 0";
    return false;
  }
  // Summed in 64 bits so a huge count cannot wrap; count 3 needs 36 table bytes after the header.
  const uint64_t tables = kFrameSetHeaderBytes + uint64_t{12} * set.count;
  if (tables > file.size()) {
    *why = "the frame tables reach past the end of the file";
    return false;
  }
  set.positions.resize(set.count);
  set.colour_lengths.resize(set.count);
  set.alpha_lengths.resize(set.count);
  for (uint32_t i = 0; i < set.count; ++i) {
    set.positions[i] = Read32(file, kFrameSetHeaderBytes + 4 * size_t{i});
    set.colour_lengths[i] = Read32(file, kFrameSetHeaderBytes + 4 * (size_t{set.count} + i));
    set.alpha_lengths[i] = Read32(file, kFrameSetHeaderBytes + 4 * (2 * size_t{set.count} + i));
    const uint64_t end =
        uint64_t{set.positions[i]} + set.colour_lengths[i] + uint64_t{set.alpha_lengths[i]};
    if (end > file.size()) {
      *why = "frame " + std::to_string(i) + " reaches past the end of the file";
      return false;
    }
  }
  set.file = std::move(file);
  // Frames may share their bytes; each part is descrambled once.
  std::vector<std::pair<uint64_t, uint32_t>> parts;
  for (uint32_t i = 0; i < set.count; ++i) {
    parts.emplace_back(set.positions[i], set.colour_lengths[i]);
    parts.emplace_back(uint64_t{set.positions[i]} + set.colour_lengths[i], set.alpha_lengths[i]);
  }
  // Sorting brings equal (position, length) pairs together for unique to drop; bytes named by two
  // frames would otherwise be XORed twice and stay scrambled.
  std::sort(parts.begin(), parts.end());
  parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
  for (const auto& [at, length] : parts) {
    ScrambleFramePart({set.file.data() + at, length});
  }
  *out = std::move(set);
  return true;
}

FrameStatus DecodeFrame(const FrameSet& set, int64_t index, PixelBuffer& pixels, bool* resized,
                        int32_t* width, int32_t* height) {
  *resized = false;
  // Out-of-range indexes are clamped: with 5 frames, index 9 decodes frame 4 and index -2 frame 0.
  const uint32_t i = static_cast<uint32_t>(std::clamp<int64_t>(index, 0, int64_t{set.count} - 1));
  JpegPass colour{set.Colour(i), false};
  if (!ReadJpegHeader(colour) || colour.components != 3) return FrameStatus::kBadColour;
  *width = colour.width;
  *height = colour.height;
  // Width and height have already been passed back when a frame is refused here.
  if (colour.width > kMaxImageSide) return FrameStatus::kTooWide;
  JpegPass alpha{set.Alpha(i), true};
  const bool with_alpha = set.alpha == 1;
  // The alpha header is checked now, but kBadAlpha is returned only after the colour pass, so that
  // result leaves an opaque colour picture in the buffer.
  const bool alpha_ok =
      !with_alpha || (ReadJpegHeader(alpha) && alpha.components == 1 &&
                      alpha.width == colour.width && alpha.height == colour.height);
  // A buffer of the right size is reused in place; a successful colour pass writes every pixel of
  // it.
  if (pixels.width() != colour.width || pixels.height() != colour.height || !pixels.data()) {
    PixelBuffer fresh;
    if (!fresh.Resize(colour.width, colour.height)) return FrameStatus::kNoMemory;
    pixels = std::move(fresh);
    *resized = true;
  }
  // Sized for a colour row, which also holds an alpha row of one byte per pixel.
  std::vector<uint8_t> row(static_cast<size_t>(colour.width) * 3 + 4);
  if (!DecodeJpegRows(colour, pixels, row)) return FrameStatus::kBrokenData;
  if (!alpha_ok) return FrameStatus::kBadAlpha;
  if (with_alpha && !DecodeJpegRows(alpha, pixels, row)) return FrameStatus::kBrokenData;
  return FrameStatus::kOk;
}

std::vector<uint8_t> BuildFrameSet(const std::vector<std::vector<uint8_t>>& colours,
                                   const std::vector<std::vector<uint8_t>>& alphas,
                                   const int32_t values[3]) {
  const uint32_t n = static_cast<uint32_t>(colours.size());
  // Header and tables come first; frame data is appended after them, so each frame's position is
  // the file size when it is added.
  std::vector<uint8_t> file(kFrameSetHeaderBytes + size_t{12} * n);
  std::memcpy(file.data(), "CVFRAMES", 8);
  Write32(file, 8, n);
  // Alpha is all or nothing, decided by the first alpha entry; frames past the end of alphas get
  // zero-length alpha parts.
  const bool with_alpha = !alphas.empty() && !alphas[0].empty();
  Write32(file, 12, with_alpha ? 1 : 0);
  for (int i = 0; i < 3; ++i) Write32(file, 16 + 4 * i, static_cast<uint32_t>(values[i]));
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = file.size();
    Write32(file, kFrameSetHeaderBytes + 4 * size_t{i}, static_cast<uint32_t>(at));
    Write32(file, kFrameSetHeaderBytes + 4 * (size_t{n} + i),
            static_cast<uint32_t>(colours[i].size()));
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& alpha = with_alpha && i < alphas.size() ? alphas[i] : none;
    Write32(file, kFrameSetHeaderBytes + 4 * (2 * size_t{n} + i),
            static_cast<uint32_t>(alpha.size()));
    file.insert(file.end(), colours[i].begin(), colours[i].end());
    ScrambleFramePart({file.data() + at, colours[i].size()});
    const size_t alpha_at = file.size();
    file.insert(file.end(), alpha.begin(), alpha.end());
    ScrambleFramePart({file.data() + alpha_at, alpha.size()});
  }
  return file;
}

}  // namespace corvane::image
