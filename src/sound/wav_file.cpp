/*
 * Reads a WAV file image and turns ADPCM audio into 16-bit PCM. ParseWav walks the RIFF chunks to
 * find the first fmt and data chunks, then checks the format. For PCM, PcmFormatOf describes the
 * data as it is. For 4-bit MS or IMA ADPCM, ConvertToPcm decodes block by block into a byte vector
 * and fills in the 16-bit format. Each block is decoded on its own, starting from the channel
 * state stored in its header.
 */
#include "sound/wav_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane::sound {
namespace {

// Both readers are little-endian, as RIFF fields are.
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ParseWav(const uint8_t* image, size_t size, WavLayout* out) {
  *out = WavLayout{};
  if (size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return false;
  // The RIFF size plus its 8-byte header, in 64 bits so that a size near 2^32 cannot wrap; the
  // file must hold all of it.
  const uint64_t riff_end = uint64_t(U32(image + 4)) + 8;
  if (riff_end > size) return false;
  bool have_format = false, have_data = false;
  uint64_t at = 12;
  // The walk stops once both chunks are found, or when fewer than 8 bytes remain for a chunk
  // header.
  while (at + 8 <= riff_end && !(have_format && have_data)) {
    const uint8_t* id = image + at;
    const uint32_t chunk_size = U32(image + at + 4);
    const uint64_t data_at = at + 8;
    // A chunk running past the RIFF end fails the whole parse.
    if (data_at + chunk_size > riff_end) return false;
    if (!have_format && std::memcmp(id, "fmt ", 4) == 0) {
      have_format = true;
      out->format_offset = static_cast<size_t>(data_at);
      out->format_size = chunk_size;
    } else if (!have_data && std::memcmp(id, "data", 4) == 0) {
      have_data = true;
      out->data_offset = static_cast<size_t>(data_at);
      out->data_size = chunk_size;
    }
    // Odd chunks are followed by a pad byte: a chunk of size 3 at offset 12 puts the next one at
    // 12 + 8 + 3 + 1 = 24.
    at = data_at + chunk_size + (chunk_size & 1);
  }
  if (!have_format || !have_data || out->format_size < 16) return false;
  const uint8_t* f = image + out->format_offset;
  out->tag = U16(f);
  out->channels = U16(f + 2);
  out->rate = U32(f + 4);
  out->average_bytes = U32(f + 8);
  out->block_align = U16(f + 12);
  out->bits = U16(f + 14);
  // Only one or two channels, a rate from 1 to kMaxSampleRate and a nonzero block alignment are
  // accepted, for every tag.
  if (out->rate == 0 || out->rate > kMaxSampleRate || (out->channels != 1 && out->channels != 2) ||
      out->block_align == 0)
    return false;
  if (out->tag == kWavePcm) {
    if (out->bits != 8 && out->bits != 16) return false;
    // PCM frames must be exactly as large as their samples: stereo 16-bit needs a block alignment
    // of 4.
    if (out->block_align != out->channels * out->bits / 8) return false;
  }
  return true;
}

PcmFormat PcmFormatOf(const WavLayout& layout) {
  PcmFormat f;
  f.channels = layout.channels;
  f.rate = layout.rate;
  f.block_align = layout.block_align;
  f.bits = layout.bits;
  // Worked out from rate and block alignment; the file's own average_bytes is not used.
  f.average_bytes = layout.rate * layout.block_align;
  return f;
}

namespace {

int16_t Clamp16(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

void Put16(std::vector<uint8_t>* out, int16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}

// --- MS ADPCM ---------------------------------------------------------------------------------

constexpr int32_t kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                       768, 614, 512, 409, 307, 230, 230, 230};
constexpr int16_t kMsStandardCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                   {240, 0}, {460, -208}, {392, -232}};

// 64-bit arithmetic: coefficients and deltas come from the file and may be anything.
struct MsChannel {
  int64_t c1 = 0, c2 = 0, delta = 0, s1 = 0, s2 = 0;
};

// The nibble is signed (0xF is -1) and scales the step size delta around a prediction from the
// last two samples. The delta then adapts by the table entry for the raw nibble, with a floor of
// 16.
int16_t MsNibble(MsChannel& ch, int nibble) {
  const int64_t signed_nibble = nibble >= 8 ? nibble - 16 : nibble;
  const int64_t predicted = (ch.s1 * ch.c1 + ch.s2 * ch.c2) / 256;
  const int64_t value = predicted + signed_nibble * ch.delta;
  const int16_t sample = static_cast<int16_t>(value < -32768  ? -32768
                                              : value > 32767 ? 32767
                                                              : value);
  ch.s2 = ch.s1;
  ch.s1 = sample;
  ch.delta = (kMsAdaptation[nibble] * ch.delta) / 256;
  if (ch.delta < 16) ch.delta = 16;
  // Past this the sample saturates whatever the nibble; the cap keeps the products bounded.
  if (ch.delta > (int64_t(1) << 24)) ch.delta = int64_t(1) << 24;
  return sample;
}

// Each block header stores its fields one after another for all channels: in stereo, predictor
// indexes at 0 and 1, deltas at 2..5, first samples at 6..9 and second samples at 10..13; that is
// 7 bytes per channel.
bool ConvertMsAdpcm(const uint8_t* image, const WavLayout& w, std::vector<uint8_t>* pcm) {
  const int channels = w.channels;
  const uint32_t header = 7u * channels;
  if (w.block_align <= header) return false;
  // The coefficient table: the file's own when its format chunk carries one, else the standard.
  std::vector<std::array<int16_t, 2>> coefficients;
  const uint8_t* f = image + w.format_offset;
  // A coefficient count of 7 needs a format chunk of at least 22 + 28 = 50 bytes and an extra size
  // of at least 32; a table that does not fit fails the conversion.
  if (w.format_size >= 22) {
    const uint32_t extra = U16(f + 16);
    const uint32_t count = U16(f + 20);
    if (count == 0 || count > 256 || 22 + 4 * count > w.format_size || 4 + 4 * count > extra)
      return false;
    for (uint32_t i = 0; i < count; ++i)
      coefficients.push_back(
          {static_cast<int16_t>(U16(f + 22 + 4 * i)), static_cast<int16_t>(U16(f + 24 + 4 * i))});
  } else {
    for (const auto& c : kMsStandardCoefficients) coefficients.push_back({c[0], c[1]});
  }
  const uint8_t* data = image + w.data_offset;
  // The last block may be short; it is decoded if it holds more than its header.
  for (uint32_t at = 0; at + header <= w.data_size && at < w.data_size; at += w.block_align) {
    const uint32_t block = std::min<uint32_t>(w.block_align, w.data_size - at);
    if (block <= header) break;
    const uint8_t* b = data + at;
    MsChannel ch[2];
    for (int c = 0; c < channels; ++c) {
      const uint8_t predictor = b[c];
      // A predictor index outside the table fails the whole conversion.
      if (predictor >= coefficients.size()) return false;
      ch[c].c1 = coefficients[predictor][0];
      ch[c].c2 = coefficients[predictor][1];
      ch[c].delta = static_cast<int16_t>(U16(b + channels + 2 * c));
      ch[c].s1 = static_cast<int16_t>(U16(b + 3 * channels + 2 * c));
      ch[c].s2 = static_cast<int16_t>(U16(b + 5 * channels + 2 * c));
    }
    // The two header samples come first, the older one first.
    for (int c = 0; c < channels; ++c) Put16(pcm, static_cast<int16_t>(ch[c].s2));
    for (int c = 0; c < channels; ++c) Put16(pcm, static_cast<int16_t>(ch[c].s1));
    // Then a nibble per sample, high nibble first; in stereo the high nibble is the left one.
    for (uint32_t i = header; i < block; ++i) {
      Put16(pcm, MsNibble(ch[0], b[i] >> 4));
      // In mono, channels - 1 is 0, so both nibbles of a byte feed the one channel in turn.
      Put16(pcm, MsNibble(ch[channels - 1], b[i] & 0x0F));
    }
  }
  return true;
}

// --- IMA ADPCM --------------------------------------------------------------------------------

constexpr int32_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kImaIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
  int32_t predictor = 0;
  int32_t index = 0;
};

// Builds the difference from the step's bits: at index 0 the step is 7, and nibble 3 gives 0 + 1 +
// 3 = 4, added since bit 3 is clear. The index then falls by 1 and is held at 0.
int16_t ImaNibble(ImaChannel& ch, int nibble) {
  const int32_t step = kImaSteps[ch.index];
  int32_t diff = step >> 3;
  if (nibble & 1) diff += step >> 2;
  if (nibble & 2) diff += step >> 1;
  if (nibble & 4) diff += step;
  ch.predictor = Clamp16(nibble & 8 ? ch.predictor - diff : ch.predictor + diff);
  ch.index = std::clamp(ch.index + kImaIndexShift[nibble & 7], 0, 88);
  return static_cast<int16_t>(ch.predictor);
}

// Each channel's header is a 16-bit starting sample, then a step index of at most 88; the fourth
// byte is not read.
bool ConvertImaAdpcm(const WavLayout& w, const uint8_t* data, std::vector<uint8_t>* pcm) {
  const int channels = w.channels;
  const uint32_t header = 4u * channels;
  // After the header, each channel's nibbles come in groups of 4 bytes (8 samples).
  if (w.block_align <= header || (w.block_align - header) % (4u * channels) != 0) return false;
  // Only whole blocks are decoded; a trailing partial block is dropped.
  for (uint32_t at = 0; at + w.block_align <= w.data_size; at += w.block_align) {
    const uint8_t* b = data + at;
    ImaChannel ch[2];
    for (int c = 0; c < channels; ++c) {
      ch[c].predictor = static_cast<int16_t>(U16(b + 4 * c));
      ch[c].index = b[4 * c + 2];
      if (ch[c].index > 88) return false;
    }
    // The header sample is the block's first output sample for each channel.
    for (int c = 0; c < channels; ++c) Put16(pcm, static_cast<int16_t>(ch[c].predictor));
    const uint32_t groups = (w.block_align - header) / (4u * channels);
    int16_t decoded[2][8];
    for (uint32_t g = 0; g < groups; ++g) {
      for (int c = 0; c < channels; ++c) {
        const uint8_t* q = b + header + (g * channels + c) * 4;
        for (int k = 0; k < 4; ++k) {
          // Unlike MS ADPCM, the low nibble comes first.
          decoded[c][2 * k] = ImaNibble(ch[c], q[k] & 0x0F);
          decoded[c][2 * k + 1] = ImaNibble(ch[c], q[k] >> 4);
        }
      }
      // Each channel's 8 samples from a group are interleaved frame by frame on output.
      for (int s = 0; s < 8; ++s)
        for (int c = 0; c < channels; ++c) Put16(pcm, decoded[c][s]);
    }
  }
  return true;
}

}  // namespace

bool ConvertToPcm(const uint8_t* image, const WavLayout& layout, std::vector<uint8_t>* pcm,
                  PcmFormat* format) {
  // Any other tag or bit depth, plain PCM included, gives false. pcm is cleared first, but after a
  // failed conversion it may still hold part of the output.
  pcm->clear();
  bool ok = false;
  if (layout.tag == kWaveMsAdpcm && layout.bits == 4) {
    ok = ConvertMsAdpcm(image, layout, pcm);
  } else if (layout.tag == kWaveImaAdpcm && layout.bits == 4) {
    ok = ConvertImaAdpcm(layout, image + layout.data_offset, pcm);
  }
  if (!ok) return false;
  format->channels = layout.channels;
  format->rate = layout.rate;
  format->bits = 16;
  // Output is always 16-bit, so each frame holds 2 bytes per channel.
  format->block_align = static_cast<uint16_t>(2 * layout.channels);
  format->average_bytes = layout.rate * format->block_align;
  return true;
}

}  // namespace corvane::sound
