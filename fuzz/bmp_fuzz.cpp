// Fuzzes the BMP decoder: headers, palette and rows of bottom-up bitmaps.
#include <cstdint>

#include "image_fuzz.h"
#include "resource/file_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzDecodeImage(corvane::resource::kFileBmp, data, size);
  return 0;
}
