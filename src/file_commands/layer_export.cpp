// The layer export of FILE: finds the layer, maps the game path to a host path in the game
// folder, and hands the layer's pixels to the image writer of the chosen format.
#include <string>

#include "file_commands/file_commands.h"
#include "image/image_writers.h"
#include "layer/layer_tree.h"
#include "platform/encoding.h"
#include "resource/game_files.h"

namespace corvane::file_commands {

LayerExportResult ExportLayerImage(std::string_view layer_name, std::string_view path, int format,
                                   int level) {
  NormalisedPath name;
  if (!layer::NormaliseLayerName(layer_name, nullptr, "FILE", &name)) {
    return LayerExportResult::kWriteFailed;
  }
  const layer::Layer* l = layer::LayerOf(layer::FindLayer(name));
  if (!l) return LayerExportResult::kNoLayer;
  const image::PixelBuffer& pixels = l->basePixels;
  const std::string host = resource::HostPathInGameFolder(path);
  const std::string shown = platform::Cp932ToUtf8Lossy(path);
  if (!pixels.data() || pixels.width() <= 0 || pixels.height() <= 0) {
    return LayerExportResult::kWriteFailed;
  }
  int status = -1;
  switch (format) {
    case 0:
      status = image::WriteBmp(pixels, host);
      break;
    case 1:
      status = image::WritePng(pixels, l->hasAlpha != 0, host, shown, level);
      break;
    case 2:
      status = image::WriteJpeg(pixels, host, level);
      break;
    case 3:
      status = image::WriteWebp(pixels, host, shown, level);
      break;
  }
  return status == 0 ? LayerExportResult::kOk : LayerExportResult::kWriteFailed;
}

}  // namespace corvane::file_commands
