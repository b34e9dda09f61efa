/*
 * Streams rendered audio into a 16-bit stereo 44.1 kHz PCM WAV file. Start writes a header whose
 * sizes are zero and resets the byte count. Append converts each chunk of samples to little-endian
 * bytes and adds their length to data_bytes_. Finish seeks back, rewrites the header with the
 * final size and closes the file. Any failed write sets failed_, which only Finish reports.
 */
#include <algorithm>
#include <cstring>

#include "platform/audio.h"

namespace corvane::platform {
namespace {

// Writes the value least significant byte first, so the header is little-endian on any host.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The canonical 44-byte header of a PCM WAV holding data_bytes of 16-bit stereo 44.1 kHz frames.
void FillHeader(uint8_t* h, uint64_t data_bytes) {
  // A RIFF size field has 32 bits: a capture that outgrows it keeps the largest size it can say.
  const uint32_t data = data_bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(data_bytes);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes, which is the 36 remaining header bytes
  // plus the data; one second of audio (176400 data bytes) gives 176436.
  PutU32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, kAudioChannels);
  PutU32(h + 24, kAudioRate);
  // Byte rate: 44100 frames × 2 channels × 2 bytes = 176400 per second; the next field is the
  // 4-byte frame size.
  PutU32(h + 28, kAudioRate * kAudioChannels * 2);
  PutU16(h + 32, kAudioChannels * 2);
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, data);
}

}  // namespace

bool AudioCapture::Start(const std::string& utf8_path) {
  // Any capture in progress is finished first, so its file keeps a correct header.
  Finish();
  file_ = std::fopen(utf8_path.c_str(), "wb");
  if (!file_) return false;
  data_bytes_ = 0;
  failed_ = false;
  uint8_t header[44];
  FillHeader(header, 0);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = true;
  return true;
}

void AudioCapture::Append(const int16_t* interleaved, uint32_t frames) {
  if (!file_ || frames == 0) return;
  // Little-endian samples, whatever the host's order.
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < frames) {
    // The 4096-byte buffer holds 1024 four-byte frames, so 2500 frames are written as 1024, 1024
    // and 452.
    const uint32_t n = std::min<uint32_t>(frames - done, sizeof bytes / 4);
    for (uint32_t i = 0; i < n * 2; ++i) {
      const uint16_t s = static_cast<uint16_t>(interleaved[done * 2 + i]);
      bytes[2 * i] = static_cast<uint8_t>(s);
      bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    if (std::fwrite(bytes, 4, n, file_) != n) failed_ = true;
    data_bytes_ += uint64_t(n) * 4;
    done += n;
  }
}

bool AudioCapture::Finish() {
  // With no file open, Finish changes nothing and reports whether the last capture failed.
  if (!file_) return !failed_;
  uint8_t header[44];
  FillHeader(header, data_bytes_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file_) != 44)
    failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace corvane::platform
