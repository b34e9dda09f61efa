/*
 * Picks a decoder by file type from a fixed table and finishes every successful load the same way:
 * transparent pixels are rewritten, then the loaded hook runs. LoadImageInto resolves a name to a
 * file, refuses a type with no decoder before reading anything, reads the file, decodes it through
 * DecodeImage, and finishes. An empty or unfound name takes the 1 x 1 blank image instead, which
 * is finished the same way. The only state kept between loads is the hook pointer set through
 * SetImageLoadedHook.
 */
#include "image/image_loader.h"

#include <string>

#include "image/image_errors.h"
#include "resource/file_lookup.h"
#include "resource/file_request.h"

namespace corvane::image {
namespace {

using Decoder = int (*)(FileBytes file, std::string_view name, ImageTarget& target);

// The decoder of each file type, and the error the front end adds when it fails (0: the decoder
// has reported already).
struct DecoderEntry {
  uint8_t file_type;
  Decoder decode;
  runtime::ErrorId failure_error;
};

// Forwards unchanged to DecodeEngineImage, giving the table an entry with the Decoder signature.
int DecodeEngineImageWithPool(FileBytes file, std::string_view name, ImageTarget& target) {
  return DecodeEngineImage(file, name, target);
}

// Searched linearly by DecoderFor, so the first entry with a matching type wins; each type appears
// once.
constexpr DecoderEntry kDecoders[] = {
    {resource::kFileBmp, DecodeBmp, 0},
    {resource::kFilePng, DecodePng, 0},
    {resource::kFileJpeg, DecodeJpeg, kErrorJpeg},
    {resource::kFileGif, DecodeGif, kErrorGif},
    {resource::kFilePsd, DecodePsd, 0},
    {resource::kFileEngineImage, DecodeEngineImageWithPool, 0},
    {resource::kFilePsb, DecodePsb, 0},
    {resource::kFileWebp, DecodeWebp, 0},
};

// Null for a type not in the table; HasDecoderFor and DecodeImage both rely on that.
const DecoderEntry* DecoderFor(uint8_t file_type) {
  for (const DecoderEntry& entry : kDecoders) {
    if (entry.file_type == file_type) return &entry;
  }
  return nullptr;
}

// Null until SetImageLoadedHook is called, so FinishLoad must check it.
ImageLoadedHook g_loaded_hook = nullptr;

// The rewrite runs before the hook. The result is always 0, so callers can return it directly.
int FinishLoad(ImageTarget& target) {
  NormaliseTransparentPixels(*target.pixels);
  if (g_loaded_hook) g_loaded_hook();
  return 0;
}

}  // namespace

bool HasDecoderFor(uint8_t file_type) {
  return DecoderFor(file_type) != nullptr;
}

int DecodeImage(uint8_t file_type, FileBytes file, std::string_view name, ImageTarget& target) {
  const DecoderEntry* entry = DecoderFor(file_type);
  if (!entry) {
    runtime::ReportSystemError(kErrorUnsupportedType, true, {kImageCommandName, name});
    return -1;
  }
  // Cleared first, so a decoder that never sets it leaves false; the GIF decoder, for one, sets it
  // only when a transparent index is enabled.
  target.has_alpha = false;
  if (entry->decode(file, name, target) == 0) return 0;
  // Only the JPEG and GIF entries carry an error here; the other decoders report on their own, so
  // nothing is added for them.
  if (entry->failure_error) ReportFileError(entry->failure_error, name);
  return -1;
}

int LoadImageInto(ImageTarget& target, std::string_view name) {
  if (name.empty()) return LoadBlankImage(target);
  resource::FileRequest request;
  std::string found;
  int found_rc = resource::FindResourceFile(&request, &found, name,
                                            static_cast<int>(resource::ProbeMode::kImage));
  // A negative result fails the load. 1 takes the blank image, as an empty name does. Any other
  // value goes on to read the file.
  if (found_rc < 0) return -1;
  if (found_rc == 1) return LoadBlankImage(target);
  // The type decides before the file is read: a sound under an image name is refused unread.
  if (!HasDecoderFor(request.type)) {
    // Carries the found file name rather than the requested one.
    runtime::ReportSystemError(kErrorUnsupportedType, true, {kImageCommandName, found});
    return -1;
  }
  if (resource::ReadFoundFile(&request, found) != 0) return -1;
  // A view of the request's data, which the request still owns, so decoding must finish before the
  // request goes out of scope.
  FileBytes file(request.data.get(), static_cast<size_t>(request.size));
  if (DecodeImage(request.type, file, found, target) != 0) return -1;
  return FinishLoad(target);
}

int LoadBlankImage(ImageTarget& target) {
  // Any error AllocatePixels reports here carries an empty name.
  if (!AllocatePixels(target, 1, 1, "")) return -1;
  target.has_alpha = false;
  return FinishLoad(target);
}

void NormaliseTransparentPixels(PixelBuffer& pixels) {
  uint8_t* p = pixels.data();
  size_t count = pixels.size_bytes() / 4;
  for (size_t i = 0; i < count; ++i, p += 4) {
    // Only pixels with alpha 0 change. For example, bytes 10, 20, 30, 0 become 0x80, 0x80, 0x80,
    // 0; any pixel with nonzero alpha stays as it is.
    if (p[3] == 0) p[0] = p[1] = p[2] = 0x80;
  }
}

void SetImageLoadedHook(ImageLoadedHook hook) {
  g_loaded_hook = hook;
}

}  // namespace corvane::image
