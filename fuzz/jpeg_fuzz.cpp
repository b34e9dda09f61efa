// Fuzzes the JPEG decoder (libjpeg-turbo from memory, errors returning through our error manager).
#include <cstdint>

#include "image_fuzz.h"
#include "resource/file_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzDecodeImage(corvane::resource::kFileJpeg, data, size);
  return 0;
}
