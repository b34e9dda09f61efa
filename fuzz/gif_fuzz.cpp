// Fuzzes the GIF decoder: blocks, extensions, colour tables and the LZW data of the first image.
#include <cstdint>

#include "image_fuzz.h"
#include "resource/file_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzDecodeImage(corvane::resource::kFileGif, data, size);
  return 0;
}
