// An Ogg Vorbis stream decoded from a file image in memory through libvorbisfile's callbacks:
// read copies from the image, seek moves within it (from the start, the current position or the
// end; no clamping), close does nothing, tell gives the position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane::sound {

class VorbisStream {
 public:
  VorbisStream();
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // Opens the stream over the image (which must outlive it). False unless it opens, is seekable,
  // holds exactly one logical bitstream and gives its info.
  bool Open(const uint8_t* image, size_t size);
  void Close();

  uint16_t Channels() const { return channels_; }
  uint32_t Rate() const { return rate_; }
  double TotalSeconds();
  bool SeekTime(double seconds);
  bool SeekPcm(int64_t sample);
  int64_t TellPcm();
  // Reads up to n bytes of 16-bit signed little-endian interleaved samples. Returns the bytes
  // read, 0 at the end, negative for a hole or a bad link.
  long Read(uint8_t* out, uint32_t n);

  // The decoder and the image cursor its callbacks move (defined in the source file).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  uint16_t channels_ = 0;
  uint32_t rate_ = 0;
};

}  // namespace corvane::sound
