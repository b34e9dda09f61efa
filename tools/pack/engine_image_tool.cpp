/*
 * Turns a picture's bytes into an engine image, and maps engine-image file names back to the pack
 * names of their sources. ConvertFileToEngineImage reads a file, passes its bytes and path to
 * ConvertToEngineImage, and writes the result. The decoder is chosen only by the extension of the
 * name. The image loader decodes into a pixel buffer, and the engine-image writer then encodes it
 * with the chosen method.
 */
#include "pack/engine_image_tool.h"

#include "image/engine_image_format.h"
#include "image/image_loader.h"
#include "pack/pack_builder.h"
#include "resource/file_request.h"
#include "runtime/error_report.h"

namespace corvane::packtool {
namespace {

bool IsConvertible(uint8_t type) {
  return type == resource::kFilePng || type == resource::kFileJpeg || type == resource::kFileBmp ||
         type == resource::kFileWebp;
}

}  // namespace

bool ConvertToEngineImage(const std::vector<uint8_t>& image, std::string_view name, uint32_t method,
                          std::vector<uint8_t>* out, std::string* error) {
  uint8_t type = resource::TypeFromExtension(name);
  if (!IsConvertible(type)) {
    *error = std::string(name) + ": not a .png, .jpg, .bmp or .webp file";
    return false;
  }
  image::PixelBuffer pixels;
  image::ImageTarget target{0, 0, &pixels, false};
  // Clears earlier reports so that, when decoding fails, FirstError names an error raised by this
  // decode.
  runtime::ResetErrorReporting();
  if (image::DecodeImage(type, image, name, target) != 0) {
    *error = std::string(name) + ": cannot be decoded";
    if (runtime::AnyErrorReported()) *error += " (error " + std::to_string(runtime::FirstError().id) + ")";
    return false;
  }
  image::NormaliseTransparentPixels(pixels);
  return image::qcg::WriteEngineImage(pixels.data(), target.width, target.height, method, out,
                                      error);
}

bool ConvertFileToEngineImage(const std::string& in_path, const std::string& out_path,
                              uint32_t method, std::string* error) {
  std::vector<uint8_t> image, out;
  if (!ReadFile(in_path, &image)) {
    *error = "cannot read " + in_path;
    return false;
  }
  // The input path doubles as the name, so its extension picks the decoder; a file called x.gif is
  // refused here as not convertible.
  if (!ConvertToEngineImage(image, in_path, method, &out, error)) return false;
  if (!WriteFile(out_path, out)) {
    *error = "cannot write " + out_path;
    return false;
  }
  return true;
}

std::string EngineImageEntryName(std::string_view entry_name) {
  if (!resource::EndsWithNoCase(entry_name, ".qcg")) return "";
  // Drops the four characters of ".qcg": "cg\bg.png.qcg" leaves "cg\bg.png", and that name's own
  // extension is then tested.
  std::string_view source = entry_name.substr(0, entry_name.size() - 4);
  uint8_t type = resource::TypeFromExtension(source);
  // This list is wider than the one the converter accepts: GIF and PSB source names also qualify
  // here.
  bool image = type == resource::kFileBmp || type == resource::kFilePng ||
               type == resource::kFileJpeg || type == resource::kFileGif ||
               type == resource::kFilePsb || type == resource::kFileWebp;
  return image ? std::string(source) : "";
}

}  // namespace corvane::packtool
