// Fuzzes the WebP decoder (container check and libwebp).
#include <cstdint>

#include "image_fuzz.h"
#include "resource/file_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzDecodeImage(corvane::resource::kFileWebp, data, size);
  return 0;
}
