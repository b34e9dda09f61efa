// Loading a sound's file image, opening it by codec, seeking and reading PCM from it.
#include <algorithm>
#include <cstring>

#include "sound/sound_core.h"

namespace corvane::sound {
namespace {

// Frames a voice's ring holds: about a second of the source, within bounds that keep hostile
// rates from asking for too much.
uint32_t RingFramesFor(uint32_t rate) {
  // Examples: 44100 Hz gives 44100 frames, 4000 Hz gives 8192, and 1000000 Hz gives 524288.
  return std::clamp<uint32_t>(rate, 8192, 1u << 19);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int OpenWav(SoundState& s) {
  WavLayout layout;
  if (!ParseWav(s.image.data(), s.image.size(), &layout)) return -1;
  // Uncompressed PCM is played in place from the file image at data_offset.
  if (layout.tag == kWavePcm) {
    s.format = PcmFormatOf(layout);
    s.pcm_offset = layout.data_offset;
    s.pcm_size = layout.data_size;
    s.source_kind = kSourcePcmWav;
  } else {
    // Compressed data is converted once; the PCM takes the file image's place.
    std::vector<uint8_t> pcm;
    PcmFormat format;
    if (!ConvertToPcm(s.image.data(), layout, &pcm, &format)) return -1;
    s.image = std::move(pcm);
    s.format = format;
    s.pcm_offset = 0;
    s.pcm_size = s.image.size();
    s.source_kind = kSourceConvertedWav;
  }
  // Example: 176400 data bytes with block_align 4 at 44100 Hz give 1000 ms. A zero rate or block
  // gives length 0 instead of a division by zero.
  const uint64_t per_second = uint64_t(s.format.block_align) * s.format.rate;
  s.length = per_second == 0 ? 0 : static_cast<int64_t>(s.pcm_size * 1000 / per_second);
  return 0;
}

int OpenVorbis(SoundState& s) {
  auto stream = std::make_unique<VorbisStream>();
  if (!stream->Open(s.image.data(), s.image.size())) return -1;
  s.length = static_cast<int64_t>(stream->TotalSeconds() * 1000.0);
  s.source_kind = kSourceVorbis;
  s.format.channels = stream->Channels();
  s.format.rate = stream->Rate();
  s.format.bits = 16;
  // Vorbis is always decoded to 16-bit samples, so a stereo stream has 4-byte frames.
  s.format.block_align = static_cast<uint16_t>(2 * stream->Channels());
  s.format.average_bytes = s.format.rate * s.format.block_align;
  s.vorbis = std::move(stream);
  return 0;
}

}  // namespace

std::vector<uint8_t> SilentClipImage() {
  // The buffer is filled with 128 first, and the header fields then overwrite its first bytes;
  // every byte after them keeps that fill value.
  std::vector<uint8_t> image(4044, 128);
  std::memcpy(image.data(), "RIFF", 4);
  PutU32(&image[4], 4036);
  std::memcpy(&image[8], "WAVEfmt ", 8);
  PutU32(&image[16], 16);
  const uint8_t format[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};
  std::memcpy(&image[20], format, sizeof format);
  std::memcpy(&image[36], "data", 4);
  PutU32(&image[40], 4000);
  return image;
}

int LoadSource(SoundState& s, std::vector<uint8_t> image) {
  // Returns -1 when the state already holds a source, so callers release it first. Returns -2 for
  // an empty image and -3 when no voice can be made.
  if (!s.image.empty() || s.vorbis) return -1;
  if (image.empty()) return -2;
  s.image = std::move(image);
  // With sound off the image is kept but not opened, and no voice is made.
  if (Sys().mode.load() == 0) return 0;
  const int rc = s.codec == kCodecVorbis ? OpenVorbis(s) : s.codec == kCodecWav ? OpenWav(s) : -1;
  // On any failure the state is released again, so no partly opened source remains.
  if (rc != 0) {
    ReleaseSource(s);
    return rc;
  }
  // The end defaults to the whole length, clamped to the int32 range.
  s.end = static_cast<int32_t>(std::min<int64_t>(s.length, INT32_MAX));
  s.bytes_per_second = int64_t(s.format.rate) * s.format.block_align;
  if (CreateVoice(s) != 0) {
    ReleaseSource(s);
    return -3;
  }
  return 0;
}

int CreateVoice(SoundState& s) {
  if (s.voice || s.format.rate == 0) return -1;
  auto voice = std::make_unique<Voice>(RingFramesFor(s.format.rate));
  voice->SetSourceRate(s.format.rate);
  // The voice is stored only after the mixer has attached it, so a failure leaves the state
  // without a voice.
  if (!Sys().mixer || !Sys().mixer->Attach(voice.get())) return -1;
  s.voice = std::move(voice);
  s.last_consumed = 0;
  return 0;
}

void ReleaseVoice(SoundState& s) {
  if (!s.voice) return;
  // The voice stops playing before it is detached and freed.
  s.voice->SetPlaying(false);
  if (Sys().mixer) Sys().mixer->Detach(s.voice.get());
  s.voice.reset();
  s.last_consumed = 0;
}

void ReleaseSource(SoundState& s) {
  ReleaseVoice(s);
  s.vorbis.reset();
  s.image.clear();
  // The image memory itself is released, not only emptied.
  s.image.shrink_to_fit();
  s.pcm_offset = 0;
  s.pcm_size = 0;
}

void SeekSource(SoundState& s, int64_t ms) {
  const int64_t bps = s.bytes_per_second;
  const int64_t align = std::max<int64_t>(s.format.block_align, 1);
  // A seek at or past the end lands 10 ms before it.
  if (ms >= s.length) ms = s.length - 10;
  if (ms < 0) {
    // A negative position becomes leading silence, rounded down to whole frames. Example: -500 ms
    // at 32000 bytes per second with block_align 4 adds 16000 bytes.
    s.pending_silence += (-ms) * bps / 1000;
    s.pending_silence -= s.pending_silence % align;
  }
  // decoded_position keeps the unclamped value, so it is negative for a negative seek.
  s.decoded_position = ms * bps / 1000;
  ms = std::max<int64_t>(ms, 0);
  s.source_finished = false;
  if (s.vorbis) {
    s.vorbis->SeekTime(static_cast<double>(ms) / 1000.0);
    s.source_position = s.vorbis->TellPcm();
    return;
  }
  int64_t at = ms * bps / 1000;
  at -= at % align;
  // A byte position past the PCM data lands on its last whole frame.
  if (at >= static_cast<int64_t>(s.pcm_size))
    at = std::max<int64_t>(int64_t(s.pcm_size) - align, 0);
  s.source_position = at;
}

int64_t ReadSource(SoundState& s, uint8_t* out, uint32_t n) {
  if (s.vorbis) {
    if (n < 32) return 0;
    const long got = s.vorbis->Read(out, n);
    if (got > 0) s.source_position = s.vorbis->TellPcm();
    return got;
  }
  const int64_t align = std::max<int64_t>(s.format.block_align, 1);
  const int64_t left = std::max<int64_t>(int64_t(s.pcm_size) - s.source_position, 0);
  int64_t take = std::min<int64_t>(n, left);
  // Only whole frames are copied. Example: n = 1001 with 2000 bytes left and block_align 4 copies
  // 1000 bytes; 0 means the end of the data.
  take -= take % align;
  if (take <= 0) return 0;
  std::memcpy(out, s.image.data() + s.pcm_offset + s.source_position, static_cast<size_t>(take));
  s.source_position += take;
  return take;
}

}  // namespace corvane::sound
