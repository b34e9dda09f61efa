// What play, fade-out, pause and resume do to a sound, and the three walks every pass of the
// sound thread makes over the tree: fades, then positions and loops, then refills.
#include <algorithm>

#include "sound/sound_core.h"

namespace corvane::sound {
namespace {

constexpr uint32_t kChunkBytes = 4096;

bool Active(const SoundState& s) {
  return s.play_state >= kFadingIn && s.play_state <= kFadingOut;
}

bool Paused(const SoundState& s) {
  return s.pause_recorded || Sys().globally_paused;
}

// The rate of a fade from `from` to `to` over time ms, in volume units per ms x 1024. A time of
// 0 reaches the target on the next pass.
int64_t FadeRate(int64_t from, int64_t to, int32_t time) {
  const int64_t delta = (to - from) * 1024;
  return time == 0 ? delta : delta / time;
}

// Advances played bytes by what the mixer consumed since the last look.
int64_t PlayedNow(SoundState& s) {
  if (!s.voice) return s.played_bytes;
  const uint64_t consumed = s.voice->Consumed();
  const int64_t advance = static_cast<int64_t>(consumed - s.last_consumed) * s.format.block_align;
  s.last_consumed = consumed;
  return s.played_bytes + advance;
}

int32_t LoopStartInForce(const SoundState& s) {
  const int32_t end = s.latched ? s.latched_end : s.end;
  const int32_t loop = s.latched ? s.latched_loop_start : s.loop_start;
  return loop < end ? loop : 0;
}

// Starts the voice from the start position: the part common to play from states 0 and 1.
void StartFromStartPosition(SoundState& s, uint32_t now) {
  s.played_bytes = 0;
  s.pending_silence = 0;
  s.fade_start = now;
  s.fade_done = 0;
  s.plays_done = 0;
  s.latched = false;
  s.latched_end = 0;
  s.latched_loop_start = 0;
  // A new run counts its passes afresh from the play count in force.
  s.decoder_loops = s.play_count;
  if (s.start >= s.end) s.start = 0;
  SeekSource(s, s.start);
  s.played_bytes = s.decoded_position;
  s.last_consumed = s.voice ? s.voice->Consumed() : 0;
  Refill(s);
  ApplyLevel(s, 0);
  if (s.voice) s.voice->SetPlaying(true);
  s.fade_start_volume = 0;
  s.fade_rate = FadeRate(0, s.target, s.fade_time);
  s.play_state = kFadingIn;
}

}  // namespace

void Stop(SoundState& s) {
  ApplyLevel(s, 0);
  ReleaseSource(s);
  s.play_state = kStopped;
  s.pause_recorded = false;
}

void Play(SoundState& s, int32_t fade_time, std::unique_ptr<std::vector<uint8_t>> image,
          uint32_t now) {
  s.fade_time = fade_time;
  switch (s.play_state) {
    case kStopped: {
      if (s.file_name.empty()) return;
      s.start = 0;
      ReleaseSource(s);
      std::vector<uint8_t> bytes;
      if (s.IsSilentClip()) {
        bytes = SilentClipImage();
      } else if (image) {
        bytes = std::move(*image);
      }
      if (LoadSource(s, std::move(bytes)) != 0 || !s.voice) {
        ReleaseSource(s);
        return;
      }
      StartFromStartPosition(s, now);
      return;
    }
    case kLoaded:
      if (!s.voice) return;
      StartFromStartPosition(s, now);
      return;
    case kFadingIn:
      s.fade_start = now;
      s.fade_start_volume = s.volume;
      // An unchanged target would give a rate of 0 and a fade that never ends: the fade goes
      // from the present level instead.
      s.fade_rate = s.target != s.previous_target ? FadeRate(s.previous_target, s.target, fade_time)
                                                  : FadeRate(s.volume, s.target, fade_time);
      return;
    case kPlaying:
      s.fade_start = now;
      s.fade_start_volume = s.volume;
      s.fade_rate = FadeRate(s.volume, s.target, fade_time);
      s.play_state = kFadingIn;
      return;
    case kFadingOut:
      std::swap(s.fade_start_volume, s.target);
      Stop(s);
      return;
  }
}

void FadeOut(SoundState& s, int32_t fade_time, uint32_t now) {
  if (!Active(s)) return;
  const int64_t from = s.play_state == kFadingIn ? s.previous_target : s.volume;
  s.fade_time = fade_time;
  s.fade_start = now;
  s.fade_start_volume = s.volume;
  s.target = 0;
  s.fade_rate = FadeRate(from, 0, fade_time);
  s.play_state = kFadingOut;
}

bool ChainAllowsPlay(const ObjectNode* node) {
  for (const ObjectNode* n = node; n; n = n->parent) {
    const SoundState* s = StateOf(n);
    if (!s) break;
    if (s->enabled != 1 || s->paused) return false;
  }
  return true;
}

void PauseNode(SoundState& s, uint32_t now) {
  if (!Active(s) || s.pause_recorded) return;
  s.played_bytes = PlayedNow(s);
  ReleaseVoice(s);
  s.pause_time = now;
  s.pause_recorded = true;
}

void ResumeNode(SoundState& s) {
  if (!Active(s) || !s.pause_recorded || !ChainAllowsPlay(s.node) || Sys().globally_paused) return;
  if (s.bytes_per_second <= 0) return;
  int64_t start = s.played_bytes * 1000 / s.bytes_per_second;
  s.played_bytes = 0;
  s.pending_silence = 0;
  if (CreateVoice(s) != 0) return;
  if (start >= s.end) start = 0;
  SeekSource(s, start);
  s.played_bytes = s.decoded_position;
  s.last_consumed = s.voice->Consumed();
  Refill(s);
  ApplyLevel(s, s.enabled == 1 ? s.target : 0);
  ApplyFrequency(s);
  s.voice->SetPlaying(true);
  s.pause_recorded = false;
  s.pause_time = 0;
}

void FadeWalk(uint32_t now) {
  const uint32_t since_last_pass = now - Sys().last_pass_time;
  ForEachNode([&](ObjectNode* node) {
    SoundState* s = StateOf(node);
    if (!s || (s->play_state != kFadingIn && s->play_state != kFadingOut)) return;
    if (Paused(*s)) {
      // Paused time does not count towards the fade.
      s->fade_start += since_last_pass;
      return;
    }
    const int64_t elapsed = static_cast<int32_t>(now - s->fade_start);
    int64_t level = elapsed * s->fade_rate / 1024 + s->fade_start_volume;
    const bool done = s->fade_rate >= 0 ? level >= s->target : level <= s->target;
    if (done) level = s->target;
    s->volume = static_cast<int32_t>(std::clamp<int64_t>(level, 0, 256));
    ApplyLevel(*s, EffectiveVolume(*s));
    if (!done) return;
    s->fade_done = now;
    if (s->play_state == kFadingIn) {
      s->play_state = kPlaying;
      return;
    }
    s->volume = 256;
    s->fade_start_volume = 0;
    s->target = 256;
    s->previous_target = 256;
    Stop(*s);
  });
}

void PositionWalk() {
  ForEachNode([](ObjectNode* node) {
    SoundState* s = StateOf(node);
    if (!s || !Active(*s) || Paused(*s) || !s->voice || s->bytes_per_second <= 0) return;
    const int64_t played = PlayedNow(*s);
    const int64_t position = played * 1000 / s->bytes_per_second;
    const int32_t end = s->latched ? s->latched_end : s->end;
    if (position < end) {
      s->played_bytes = played;
      return;
    }
    const int32_t loop_start = LoopStartInForce(*s);
    s->latched = false;
    s->latched_end = 0;
    s->latched_loop_start = 0;
    if (++s->plays_done == s->play_count) {
      s->play_count = 0;
      s->plays_done = 0;
      s->played_bytes = 0;
      Stop(*s);
      return;
    }
    s->played_bytes = int64_t(loop_start) * s->bytes_per_second / 1000;
  });
}

void RefillWalk() {
  ForEachNode([](ObjectNode* node) {
    SoundState* s = StateOf(node);
    if (s && Active(*s) && !Paused(*s)) Refill(*s);
  });
}

namespace {

// Turns source bytes (8 or 16 bits, 1 or 2 channels) into the voice's stereo frames.
uint32_t ToFrames(const SoundState& s, const uint8_t* bytes, int64_t n, PackedFrame* out) {
  const uint32_t align = s.format.block_align;
  const uint32_t frames = static_cast<uint32_t>(n / align);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* f = bytes + size_t(i) * align;
    int16_t left, right;
    if (s.format.bits == 8) {
      left = static_cast<int16_t>((f[0] - 128) * 256);
      right = s.format.channels == 2 ? static_cast<int16_t>((f[1] - 128) * 256) : left;
    } else {
      left = static_cast<int16_t>(f[0] | f[1] << 8);
      right = s.format.channels == 2 ? static_cast<int16_t>(f[2] | f[3] << 8) : left;
    }
    out[i] = PackFrame(left, right);
  }
  return frames;
}

}  // namespace

void Refill(SoundState& s) {
  Voice* voice = s.voice.get();
  if (!voice || s.format.block_align == 0 || s.bytes_per_second <= 0) return;
  const uint32_t align = s.format.block_align;
  uint8_t bytes[kChunkBytes];
  PackedFrame frames[kChunkBytes];
  bool wrapped_without_data = false;
  while (voice->FreeFrames() >= kChunkBytes / align) {
    if (s.pending_silence > 0) {
      // Silence before a negative start: frames of silence (128 for 8-bit samples).
      const int64_t n = std::min<int64_t>(s.pending_silence, kChunkBytes) / align;
      if (n == 0) {
        s.pending_silence = 0;
        continue;
      }
      std::fill_n(frames, n, PackFrame(0, 0));
      voice->Push(frames, static_cast<uint32_t>(n));
      s.pending_silence -= n * align;
      s.decoded_position += n * align;
      continue;
    }
    if (s.source_finished) {
      // After the last pass the buffer plays silence until the position walk stops the sound.
      const uint32_t n = voice->FreeFrames();
      std::fill_n(frames, std::min<uint32_t>(n, kChunkBytes), PackFrame(0, 0));
      voice->Push(frames, std::min<uint32_t>(n, kChunkBytes));
      continue;
    }
    const int64_t end_bytes = s.bytes_per_second * s.end / 1000;
    int64_t chunk = kChunkBytes;
    if (s.decoded_position + int64_t(kChunkBytes) >= end_bytes) {
      chunk = std::max<int64_t>(end_bytes - s.decoded_position, 0);
      chunk -= chunk % align;
    }
    const int64_t got = chunk > 0 ? ReadSource(s, bytes, static_cast<uint32_t>(chunk)) : 0;
    if (got < 0) return;  // a decoder error ends this voice's refill for this pass
    if (got > 0) {
      wrapped_without_data = false;
      const uint32_t n = ToFrames(s, bytes, got, frames);
      voice->Push(frames, n);
      s.decoded_position += got;
      continue;
    }
    // The pass has ended.
    if (s.decoder_loops == 1) {
      s.source_finished = true;
      continue;
    }
    // A loop that yields nothing would spin here for ever: wait for the next pass instead.
    if (wrapped_without_data) return;
    wrapped_without_data = true;
    s.decoder_loops = std::max(0, s.decoder_loops - 1);
    s.latched = true;
    s.latched_end = s.end;
    s.latched_loop_start = s.loop_start;
    SeekSource(s, s.loop_start < s.end ? s.loop_start : 0);
  }
}

}  // namespace corvane::sound
