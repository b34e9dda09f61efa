// The record every node of the sound tree carries: what the scripts set, the play state the
// sound thread keeps, the decoder's position in the source and the voice that plays it. Guarded
// by the engine's critical section; only the voice's ring and gains are read by the mixer
// without it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/vorbis_stream.h"
#include "sound/wav_file.h"

namespace corvane {
struct ObjectNode;
}

namespace corvane::sound {

enum PlayState : uint8_t {
  kStopped = 0,
  kLoaded = 1,
  kFadingIn = 2,
  kPlaying = 3,
  kFadingOut = 4,
};

enum Codec : uint8_t { kNoCodec = 0, kCodecVorbis = 1, kCodecWav = 2 };
enum SourceKind : uint8_t { kSourcePcmWav = 0, kSourceVorbis = 1, kSourceConvertedWav = 2 };

// The first key of the node that plays the generated silent clip ("ROOT").
constexpr int32_t kSilentClipKey = 999999999;
// Longest resolved file name a sound keeps (the request text holds 255 bytes and a NUL).
constexpr size_t kMaxSoundFileName = 255;

struct SoundState {
  ObjectNode* node = nullptr;
  int32_t key1 = 1;
  int32_t key2 = 0;

  std::string file_name;
  uint8_t codec = kNoCodec;
  uint8_t enabled = 1;
  uint8_t source_kind = kSourcePcmWav;
  uint8_t play_state = kStopped;
  uint8_t paused = 0;

  int32_t play_count = 0;
  int32_t plays_done = 0;
  int32_t decoder_loops = 0;
  int64_t played_bytes = 0;
  int64_t length = 0;
  int32_t start = 0;
  int32_t loop_start = 0;
  uint32_t pause_time = 0;
  bool pause_recorded = false;  // a pause time of 0 is a time like any other
  int32_t end = 0;
  int32_t latched_loop_start = 0;
  int32_t latched_end = 0;
  bool latched = false;
  int32_t pan = 256;
  int32_t frequency = 256;
  int32_t volume = 256;
  int32_t fade_start_volume = 0;
  int32_t target = 256;
  int32_t previous_target = 256;
  int32_t fade_time = 0;
  int64_t fade_rate = 0;  // volume units per ms x 1024
  uint32_t fade_start = 0;
  uint32_t fade_done = 0;

  // The source: the whole file image (or the PCM converted from a compressed WAV).
  std::vector<uint8_t> image;
  size_t pcm_offset = 0;
  uint64_t pcm_size = 0;
  std::unique_ptr<VorbisStream> vorbis;
  PcmFormat format;
  int64_t bytes_per_second = 0;
  int64_t decoded_position = 0;
  int64_t source_position = 0;
  int64_t pending_silence = 0;
  bool source_finished = false;  // the last pass has been decoded: silence follows

  // The output buffer: a mixer voice while the sound has one.
  std::unique_ptr<Voice> voice;
  uint64_t last_consumed = 0;
  int64_t output_level = 0;  // the own level last applied to the voice (before the groups)

  bool IsSilentClip() const { return key1 == kSilentClipKey && key2 == 0; }
};

}  // namespace corvane::sound
