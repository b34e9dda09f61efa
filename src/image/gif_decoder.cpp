// GIF decoder (GIF87a and GIF89a). The picture takes the logical screen's size; the first image
// is drawn at its place on the screen and every pixel outside it stays transparent (all bytes 0).
// Only the graphic control extension before the first image matters (its transparent index);
// later images are skipped. The LZW decoder checks every code it reads, and nothing is written
// outside the screen.
#include <cstring>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {
namespace {

constexpr uint8_t kImageBlock = 0x2C;      // ','
constexpr uint8_t kExtensionBlock = 0x21;  // '!'
constexpr uint8_t kTrailer = 0x3B;         // ';'
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kComment = 0xFE;
constexpr uint8_t kPlainText = 0x01;
constexpr uint8_t kApplication = 0xFF;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
constexpr int kMaxCodes = 4096;

// 0xAARRGGBB colours; entries the file does not give (or no table at all) are opaque black, so
// every index has a colour.
struct Palette {
  Palette() {
    for (uint32_t& colour : colours) colour = 0xFF000000;
  }
  uint32_t colours[256];
};

struct Transparency {
  bool enabled = false;
  uint8_t index = 0;
};

struct ImageDescriptor {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint8_t flags = 0;
};

bool ReadColourTable(ByteReader& in, uint8_t flags, Palette* palette) {
  size_t count = size_t{2} << (flags & 7);
  const uint8_t* rgb = in.Bytes(count * 3);
  if (!rgb) return false;
  for (size_t i = 0; i < count; ++i, rgb += 3) {
    palette->colours[i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return true;
}

// Data sub-blocks: a length byte, that many bytes, until a zero length. Appends their bytes to
// *out when it is given.
bool ReadSubBlocks(ByteReader& in, std::vector<uint8_t>* out) {
  for (;;) {
    uint8_t length = in.U8();
    if (!in.ok()) return false;
    if (length == 0) return true;
    const uint8_t* bytes = in.Bytes(length);
    if (!bytes) return false;
    if (out) out->insert(out->end(), bytes, bytes + length);
  }
}

bool ReadExtension(ByteReader& in, Transparency* transparency) {
  uint8_t label = in.U8();
  if (!in.ok()) return false;
  if (label == kGraphicControl && transparency) {
    std::vector<uint8_t> fields;
    if (!ReadSubBlocks(in, &fields)) return false;
    if (fields.size() >= 4) *transparency = Transparency{(fields[0] & 1) != 0, fields[3]};
    return true;
  }
  if (label == kGraphicControl || label == kComment || label == kPlainText ||
      label == kApplication) {
    return ReadSubBlocks(in, nullptr);
  }
  return false;
}

// The rows of an image in the order its data stores them: in order, or for an interlaced image
// the four passes starting at rows 0, 4, 2, 1 with steps 8, 8, 4, 2.
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// Puts decoded colour indices at their places on the screen, clipped to it.
class PixelSink {
 public:
  PixelSink(const ImageDescriptor& image, const Palette& palette, Transparency transparency,
            PixelBuffer& screen)
      : image_(image),
        palette_(palette),
        transparency_(transparency),
        screen_(screen),
        rows_(RowOrder(image.height, (image.flags & kInterlaceFlag) != 0)),
        total_(uint64_t(image.width) * image.height) {}

  bool full() const { return written_ >= total_; }

  void Put(uint8_t index) {
    if (full()) return;
    int32_t x = image_.left + int32_t(written_ % image_.width);
    int32_t y = image_.top + rows_[written_ / image_.width];
    ++written_;
    if (x >= screen_.width() || y >= screen_.height()) return;
    bool clear = transparency_.enabled && index == transparency_.index;
    StoreU32(screen_.Row(y) + size_t(x) * 4, clear ? 0 : palette_.colours[index]);
  }

 private:
  const ImageDescriptor& image_;
  const Palette& palette_;
  Transparency transparency_;
  PixelBuffer& screen_;
  std::vector<int32_t> rows_;
  uint64_t total_;
  uint64_t written_ = 0;
};

// Reads codes of a changing width, least significant bit first.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<uint8_t>& data) : data_(data) {}
  // False when the data ends before the code does.
  bool Read(int width, int* code) {
    while (bits_ < width) {
      if (pos_ >= data_.size()) return false;
      buffer_ |= uint32_t(data_[pos_++]) << bits_;
      bits_ += 8;
    }
    *code = int(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return true;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

// The LZW decoder of GIF: a table of up to 4096 strings, each a prefix code plus one byte. Data
// that ends early leaves the remaining pixels transparent; a code the table cannot hold yet is
// damage and fails the decode.
class LzwDecoder {
 public:
  explicit LzwDecoder(int min_code_size)
      : min_code_size_(min_code_size), clear_(1 << min_code_size), end_(clear_ + 1) {
    for (int i = 0; i < clear_; ++i) {
      prefix_[i] = -1;
      suffix_[i] = first_[i] = static_cast<uint8_t>(i);
    }
    Reset();
  }

  bool Decode(const std::vector<uint8_t>& data, PixelSink& sink) {
    CodeReader reader(data);
    int code = 0;
    while (!sink.full() && reader.Read(width_, &code)) {
      if (code == clear_) {
        Reset();
        continue;
      }
      if (code == end_) break;
      if (!Step(code, sink)) return false;
    }
    return true;
  }

 private:
  void Reset() {
    width_ = min_code_size_ + 1;
    next_ = end_ + 1;
    previous_ = -1;
  }

  bool Step(int code, PixelSink& sink) {
    if (previous_ < 0) {
      if (code >= clear_) return false;  // the first code after a clear is a single index
      sink.Put(static_cast<uint8_t>(code));
      previous_ = code;
      return true;
    }
    if (code > next_) return false;
    // A code equal to the next free one is the previous string plus its own first byte.
    uint8_t first = code < next_ ? first_[code] : first_[previous_];
    if (code < next_) {
      Emit(code, sink);
    } else {
      Emit(previous_, sink);
      sink.Put(first);
    }
    Add(first);
    previous_ = code;
    return true;
  }

  void Add(uint8_t first) {
    if (next_ >= kMaxCodes) return;  // a full table stays as it is until the next clear
    prefix_[next_] = static_cast<int16_t>(previous_);
    suffix_[next_] = first;
    first_[next_] = first_[previous_];
    ++next_;
    if (next_ == (1 << width_) && width_ < 12) ++width_;
  }

  // Writes the string of a code. Prefixes always point to smaller codes, so the walk ends
  // within the table's size.
  void Emit(int code, PixelSink& sink) {
    int length = 0;
    for (int c = code; c >= 0; c = prefix_[c]) stack_[length++] = suffix_[c];
    while (length > 0) sink.Put(stack_[--length]);
  }

  const int min_code_size_;
  const int clear_;
  const int end_;
  int width_ = 0;
  int next_ = 0;
  int previous_ = -1;
  int16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
  uint8_t first_[kMaxCodes] = {};
  uint8_t stack_[kMaxCodes] = {};
};

ImageDescriptor ReadDescriptor(ByteReader& in) {
  ImageDescriptor d;
  d.left = in.U16();
  d.top = in.U16();
  d.width = in.U16();
  d.height = in.U16();
  d.flags = in.U8();
  return d;
}

class GifDecoder {
 public:
  GifDecoder(FileBytes file, std::string_view name, ImageTarget& target)
      : in_(file.data(), file.size()), name_(name), target_(target) {}

  int Run() {
    if (!ReadScreen()) return -1;
    while (in_.remaining() > 0) {
      uint8_t block = in_.U8();
      if (block == kTrailer) return 0;
      bool ok = block == kExtensionBlock ? ReadExtension(in_, drawn_ ? nullptr : &transparency_)
                : block == kImageBlock   ? ReadImage()
                                         : false;
      // Damage after the first image cannot change the picture any more.
      if (!ok) return drawn_ && !in_.ok() ? 0 : -1;
    }
    return drawn_ ? 0 : -1;
  }

 private:
  bool ReadScreen() {
    const uint8_t* signature = in_.Bytes(6);
    if (!signature ||
        (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)) {
      return false;
    }
    uint16_t width = in_.U16(), height = in_.U16();
    uint8_t flags = in_.U8();
    in_.Skip(2);  // background index, aspect ratio
    if (!in_.ok()) return false;
    if ((flags & kColourTableFlag) && !ReadColourTable(in_, flags, &global_)) return false;
    if (!FitsSideLimit(width, height)) {
      ReportFileError(kErrorTooLarge, name_);
      return false;
    }
    if (!AllocatePixels(target_, width, height, name_)) return false;
    return true;
  }

  bool ReadImage() {
    ImageDescriptor image = ReadDescriptor(in_);
    Palette local;
    if ((image.flags & kColourTableFlag) && !ReadColourTable(in_, image.flags, &local)) {
      return false;
    }
    uint8_t min_code_size = in_.U8();
    if (!in_.ok()) return false;
    if (drawn_) return ReadSubBlocks(in_, nullptr);
    std::vector<uint8_t> data;
    if (!ReadSubBlocks(in_, &data) || min_code_size < 2 || min_code_size > 8) return false;
    if (!FitsSideLimit(image.width, image.height)) {
      ReportFileError(kErrorTooLarge, name_);
      return false;
    }
    const Palette& palette = (image.flags & kColourTableFlag) ? local : global_;
    PixelSink sink(image, palette, transparency_, *target_.pixels);
    auto lzw = std::make_unique<LzwDecoder>(min_code_size);
    if (!lzw->Decode(data, sink)) return false;
    target_.has_alpha = transparency_.enabled;
    drawn_ = true;
    return true;
  }

  ByteReader in_;
  std::string_view name_;
  ImageTarget& target_;
  Palette global_;
  Transparency transparency_;
  bool drawn_ = false;
};

}  // namespace

int DecodeGif(FileBytes file, std::string_view name, ImageTarget& target) {
  return GifDecoder(file, name, target).Run();
}

}  // namespace corvane::image
