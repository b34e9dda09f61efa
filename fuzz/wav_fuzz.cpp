// Fuzzes the WAV reader: the RIFF chunk walk, the format checks and the ADPCM conversions, then
// touches every PCM byte the layout claims, as playback would.
#include <cstdint>
#include <vector>

#include "sound/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::sound::WavLayout layout;
  if (!corvane::sound::ParseWav(data, size, &layout)) return 0;
  uint32_t sum = 0;
  if (layout.tag == corvane::sound::kWavePcm) {
    for (uint32_t i = 0; i < layout.data_size; ++i) sum += data[layout.data_offset + i];
  } else {
    std::vector<uint8_t> pcm;
    corvane::sound::PcmFormat format;
    if (corvane::sound::ConvertToPcm(data, layout, &pcm, &format)) {
      for (uint8_t b : pcm) sum += b;
    }
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
