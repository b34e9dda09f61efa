// Fuzzes the PNG decoder (libpng from memory).
#include <cstdint>

#include "image_fuzz.h"
#include "resource/file_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzDecodeImage(corvane::resource::kFilePng, data, size);
  return 0;
}
