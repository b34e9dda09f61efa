// Fuzzes the Ogg Vorbis reader over a file image in memory: the open checks (seekable, one
// logical stream), the length, a seek and reading every sample.
#include <cstdint>

#include "sound/vorbis_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::sound::VorbisStream stream;
  if (!stream.Open(data, size)) return 0;
  (void)stream.TotalSeconds();
  stream.SeekTime(0.01);
  uint8_t buffer[4096];
  for (int i = 0; i < 1000; ++i) {
    if (stream.Read(buffer, sizeof buffer) <= 0) break;
  }
  return 0;
}
