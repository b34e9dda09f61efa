// WAV files: the RIFF chunk walk and the checks that keep a hostile file from being played, and
// the conversion of the compressed formats the runtime supports (MS ADPCM, IMA ADPCM) to PCM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::sound {

constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveMsAdpcm = 2;
constexpr uint16_t kWaveImaAdpcm = 0x11;
// Rates above this are refused: no sound has them, and they would take byte positions (times in
// ms x bytes per second) out of 64-bit range.
constexpr uint32_t kMaxSampleRate = 1000000;

// The format of PCM samples as a sound buffer plays them.
struct PcmFormat {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t average_bytes = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

struct WavLayout {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t average_bytes = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
  size_t format_offset = 0;  // the "fmt " chunk's data
  uint32_t format_size = 0;
  size_t data_offset = 0;  // the "data" chunk's data
  uint32_t data_size = 0;
};

// Walks the chunks of a RIFF/WAVE image: from offset 12, each chunk is an id, a 32-bit size and
// its data padded to an even size, up to the RIFF size + 8. The first "fmt " and the first
// "data" chunk are taken. False for anything that is not a sound the runtime can play safely: a
// chunk running past the file or the RIFF size, no "fmt " or "data" chunk, a format chunk
// shorter than 16 bytes, a rate of 0 or above kMaxSampleRate, channel counts other than 1 or 2; for
// PCM, sample sizes other than 8 or 16 bits and a block align other than channels x bytes per
// sample.
bool ParseWav(const uint8_t* image, size_t size, WavLayout* out);

// Converts the data chunk of an MS ADPCM or IMA ADPCM file to 16-bit PCM. False for other tags
// and for inconsistent format chunks (block align too small for the block header, coefficient
// tables outside the chunk, samples per block that do not match the block align).
bool ConvertToPcm(const uint8_t* image, const WavLayout& layout, std::vector<uint8_t>* pcm,
                  PcmFormat* format);

// The PCM format of a PCM layout.
PcmFormat PcmFormatOf(const WavLayout& layout);

}  // namespace corvane::sound
