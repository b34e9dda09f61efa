// The image front end: finds an image file by name, picks the decoder by the file's type, and
// finishes every load the same way.
//
// The layer code loads a layer's image like this:
//
//   ImageTarget target{layer.width, layer.height, layer.pixel_buffer, false};
//   if (LoadImageInto(target, name) != 0) ...the layer counts as not loaded...
//   layer.width = target.width; layer.height = target.height; layer.hasAlpha = target.has_alpha;
//   layer.loadedWidth = target.width; layer.loadedHeight = target.height;
//   ...free layer.adjustedPixels (the tone/saturation cache is rebuilt when next needed)...
//
// Those layer fields are the only part of a load that lives with the layer; the rest (the blank
// image, the transparent-pixel rewrite, the frame-pacing reset through the loaded hook) is here.
#pragma once
#include <cstdint>
#include <string_view>

#include "image/decoders.h"
#include "image/pixel_buffer.h"

namespace corvane::image {

// The command whose name error 100030 carries: command 1, the layer image command.
constexpr std::string_view kImageCommandName = "CG";

// True when a decoder exists for the FileType code.
bool HasDecoderFor(uint8_t file_type);

// Decodes a file's bytes by its FileType code: resets has_alpha, runs the decoder, and reports
// the front end's own errors (100210 for JPEG, 100215 for GIF, 100030 for a type without a
// decoder). 0 on success, -1 on failure. The transparent-pixel rewrite is not done here.
int DecodeImage(uint8_t file_type, FileBytes file, std::string_view name, ImageTarget& target);

// Loads the image file a game names into the target. An empty name, or a name no source has,
// gives the blank image and succeeds without a message. 0 on success, -1 on failure (reported).
// After a success every transparent pixel is 0x00808080 and the loaded hook has run.
int LoadImageInto(ImageTarget& target, std::string_view name);

// The blank image: 1 x 1, no alpha, its pixel 0x00808080. 0, or -1 when even that cannot be
// allocated (reported).
int LoadBlankImage(ImageTarget& target);

// Sets every pixel whose alpha is 0 to 0x00808080 (mid grey, alpha 0), so that transparent
// pixels blend alike whatever colour the file gave them.
void NormaliseTransparentPixels(PixelBuffer& pixels);

// Runs after every successful load (blank images included). The engine sets it to reset the
// frame-pacing reference to the current time, so that the time spent loading does not count as
// a late frame; until it is set nothing runs.
using ImageLoadedHook = void (*)();
void SetImageLoadedHook(ImageLoadedHook hook);

}  // namespace corvane::image
