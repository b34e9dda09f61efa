// The image decoders, one per file format. Each takes the whole file's bytes and the file name
// (for messages), checks the file, sizes the target through AllocatePixels, fills it with
// B, G, R, A pixels (top row first), sets has_alpha where the format carries transparency, and
// reports its own errors. Each returns 0 on success and -1 on failure; after a failure the
// target's buffer is valid but its contents are not the image.
//
// The front end (image_loader.h) picks the decoder by file type and finishes every load.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "image/pixel_buffer.h"

namespace corvane::present {
class RenderWorkers;
}

namespace corvane::image {

using FileBytes = std::span<const uint8_t>;

int DecodeBmp(FileBytes file, std::string_view name, ImageTarget& target);
int DecodePng(FileBytes file, std::string_view name, ImageTarget& target);
// Reports nothing but the size limit: the front end reports 100210 for a failure.
int DecodeJpeg(FileBytes file, std::string_view name, ImageTarget& target);
// Reports nothing but the size limit: the front end reports 100215 for a failure.
int DecodeGif(FileBytes file, std::string_view name, ImageTarget& target);
int DecodeWebp(FileBytes file, std::string_view name, ImageTarget& target);
// Always refuses (100220).
int DecodePsd(FileBytes file, std::string_view name, ImageTarget& target);
// Animated-character data: a 2 x 2 transparent placeholder while no character player exists.
int DecodePsb(FileBytes file, std::string_view name, ImageTarget& target);

// The engine's own format. With two or more workers the two parts decode at once on workers 0
// and 1; otherwise (workers null or a single worker) one after the other on the calling thread.
// The pixels are the same either way.
int DecodeEngineImage(FileBytes file, std::string_view name, ImageTarget& target,
                      present::RenderWorkers* workers);
// The same with the engine's pool (present::ActiveRenderWorkers()).
int DecodeEngineImage(FileBytes file, std::string_view name, ImageTarget& target);

}  // namespace corvane::image
