// Small WAV images built in tests: chunks, the RIFF wrapper, PCM and ADPCM format chunks, and
// sample data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::sound::testing {

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes* b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A chunk: id, size (declared_size when not -1) and data padded to an even size.
inline Bytes Chunk(const std::string& id, const Bytes& data, int64_t declared_size = -1) {
  Bytes b(id.begin(), id.end());
  PutLe(&b, declared_size < 0 ? data.size() : uint64_t(declared_size), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2) b.push_back(0);
  return b;
}

inline Bytes Riff(const std::vector<Bytes>& chunks, int64_t declared_size = -1) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b = {'R', 'I', 'F', 'F'};
  PutLe(&b, declared_size < 0 ? body.size() : uint64_t(declared_size), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes FormatChunkData(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align,
                             uint16_t bits, const Bytes& extra = {}) {
  Bytes f;
  PutLe(&f, tag, 2);
  PutLe(&f, channels, 2);
  PutLe(&f, rate, 4);
  PutLe(&f, uint64_t(rate) * block_align, 4);
  PutLe(&f, block_align, 2);
  PutLe(&f, bits, 2);
  f.insert(f.end(), extra.begin(), extra.end());
  return f;
}

inline Bytes Samples16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) PutLe(&b, static_cast<uint16_t>(s), 2);
  return b;
}

// A PCM WAV of interleaved 16-bit samples.
inline Bytes PcmWav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
  return Riff({Chunk("fmt ", FormatChunkData(1, channels, rate, uint16_t(2 * channels), 16)),
               Chunk("data", Samples16(samples))});
}

}  // namespace corvane::sound::testing
