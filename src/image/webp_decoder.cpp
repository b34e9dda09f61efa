// WebP decoder on libwebp. The file must be a RIFF container of type "WEBP"; anything else, or a
// bitstream libwebp cannot decode, shows "File Check Error.". WebP pictures always carry alpha.
#include <webp/decode.h>

#include <cstring>

#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {
namespace {

constexpr size_t kRiffHeaderSize = 12;

bool IsWebpContainer(FileBytes file) {
  return file.size() >= kRiffHeaderSize && std::memcmp(file.data(), "RIFF", 4) == 0 &&
         std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

}  // namespace

int DecodeWebp(FileBytes file, std::string_view name, ImageTarget& target) {
  int width = 0, height = 0;
  if (!IsWebpContainer(file) || !WebPGetInfo(file.data(), file.size(), &width, &height)) {
    ShowFileCheckError();
    return -1;
  }
  if (!FitsSideLimit(uint32_t(width), uint32_t(height))) {
    ReportFileError(kErrorTooLarge, name);
    return -1;
  }
  if (!AllocatePixels(target, width, height, name)) return -1;
  target.has_alpha = true;
  PixelBuffer& pixels = *target.pixels;
  if (!WebPDecodeBGRAInto(file.data(), file.size(), pixels.data(), pixels.size_bytes(),
                          static_cast<int>(pixels.stride()))) {
    ShowFileCheckError();
    return -1;
  }
  return 0;
}

}  // namespace corvane::image
