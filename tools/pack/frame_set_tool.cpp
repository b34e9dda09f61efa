/*
 * Decodes each listed picture into pixels, encodes every frame as a colour JPEG and, when needed,
 * an alpha JPEG, then writes the frame set built from them. Alpha is all or nothing: if
 * force_alpha is set or any picture reports transparency, every frame gets a mask; otherwise none
 * does. The first picture that cannot be read, decoded or encoded stops the build, and no file is
 * written.
 */
#include "pack/frame_set_tool.h"

#include "image/frame_set.h"
#include "image/image_loader.h"
#include "image/image_writers.h"
#include "pack/pack_builder.h"
#include "resource/file_request.h"
#include "runtime/error_report.h"

namespace corvane::packtool {
namespace {

bool DecodePicture(const std::string& path, image::PixelBuffer* pixels, bool* has_alpha,
                   std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  // The type comes from the path's extension, not from the file's contents.
  const uint8_t type = resource::TypeFromExtension(path);
  if (type != resource::kFilePng && type != resource::kFileJpeg && type != resource::kFileBmp &&
      type != resource::kFileWebp) {
    *error = path + ": not a .png, .jpg, .bmp or .webp file";
    return false;
  }
  image::ImageTarget target{0, 0, pixels, false};
  // Clears earlier error reports before each decode.
  runtime::ResetErrorReporting();
  if (image::DecodeImage(type, bytes, path, target) != 0) {
    *error = path + ": cannot be decoded";
    return false;
  }
  *has_alpha = target.has_alpha;
  return true;
}

}  // namespace

bool BuildFrameSetFile(const std::vector<std::string>& pictures, const std::string& out_path,
                       const FrameSetOptions& options, std::string* error) {
  if (pictures.empty()) {
    *error = "a frame set needs at least one picture";
    return false;
  }
  std::vector<image::PixelBuffer> frames(pictures.size());
  bool any_alpha = options.force_alpha;
  for (size_t i = 0; i < pictures.size(); ++i) {
    bool has_alpha = false;
    if (!DecodePicture(pictures[i], &frames[i], &has_alpha, error)) return false;
    any_alpha |= has_alpha;
  }
  std::vector<std::vector<uint8_t>> colours(frames.size()), alphas;
  // For an opaque set, alphas stays empty and is passed to BuildFrameSet that way.
  if (any_alpha) alphas.resize(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // The && skips the alpha encode for opaque sets, and the loop stops at the first frame that
    // fails, before anything is written.
    if (!image::EncodeJpeg(frames[i], options.quality, &colours[i]) ||
        (any_alpha && !image::EncodeJpegAlpha(frames[i], options.quality, &alphas[i]))) {
      *error = pictures[i] + ": cannot be encoded as JPEG";
      return false;
    }
  }
  if (!WriteFile(out_path, image::BuildFrameSet(colours, alphas, options.values))) {
    *error = "cannot write " + out_path;
    return false;
  }
  return true;
}

}  // namespace corvane::packtool
