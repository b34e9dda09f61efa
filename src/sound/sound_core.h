// What the sound thread, the playback logic and the commands share: the request queue, the sound
// tree, the mixer and the thread's state. Everything here is guarded by the engine's critical
// section unless it says otherwise.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/thread.h"
#include "runtime/object_tree.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"

namespace corvane::platform {
class Platform;
}

namespace corvane::sound {

enum RequestCode : uint8_t {
  kRequestLoad = 1,
  kRequestPlay = 2,
  kRequestPause = 3,
  kRequestFadeOut = 4,
  kRequestSetVolume = 5,
  kRequestSetTarget = 6,
  kRequestSetLoops = 7,
  kRequestSetEnd = 8,
  kRequestSetStart = 9,
  kRequestSetLoopStart = 10,
  kRequestSetPan = 11,
  kRequestSetFrequency = 12,
  kRequestProbe = 13,
  kRequestRelease = 14,
};

struct QueueEntry {
  ObjectNode* node = nullptr;
  uint8_t code = 0;
  int32_t parameter = 0;
  std::string text;                             // load: the resolved file name
  std::unique_ptr<std::vector<uint8_t>> image;  // load and play: the file read by the poster
  std::atomic<bool> done{false};
};

class SoundQueue {
 public:
  static constexpr uint32_t kEntries = 1024;

  SoundQueue() : entries_(kEntries) {}
  // Under the lock. Returns the entry's index, or -1 when the queue is full: the post is refused
  // (error 110200 is reported) and what is queued stays.
  int Post(ObjectNode* node, uint8_t code, int32_t parameter, std::string text = {},
           std::unique_ptr<std::vector<uint8_t>> image = nullptr);
  bool Pending() const { return read_ != write_; }
  uint32_t PendingCount() const { return (write_ + kEntries - read_) % kEntries; }
  bool Done(int index) const { return entries_[index].done.load(); }
  // Takes the next pending entry (under the lock), or nullptr.
  QueueEntry* Next();
  // Marks the entry Next returned as carried out.
  void Finish(QueueEntry* entry);
  // Queued requests that name node are dropped (the node is being deleted).
  void ForgetNode(ObjectNode* node);
  void Clear();

 private:
  std::vector<QueueEntry> entries_;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
};

enum ThreadState : int { kThreadNotStarted = -1, kThreadRunning = 0, kThreadFinished = 1 };

struct SoundSystem {
  int configured_mode = 0;
  std::atomic<int> mode{0};
  bool started = false;
  bool device_created = false;
  bool froze = false;  // the device froze while opening; the thread is abandoned
  std::atomic<int> thread_state{kThreadNotStarted};
  std::atomic<bool> stop_requested{false};
  bool globally_paused = false;
  std::atomic<bool (*)()> suspended{nullptr};
  std::atomic<bool (*)()> keeps_running_in_background{nullptr};
  uint32_t last_pass_time = 0;

  platform::Platform* platform = nullptr;
  platform::AudioDevice* device = nullptr;
  platform::AudioCapture capture;  // used when the backend has no device
  std::unique_ptr<platform::Thread> thread;
  std::unique_ptr<Mixer> mixer;
  SoundQueue queue;
  ObjectNode* root = nullptr;
};

SoundSystem& Sys();

// --- Tree (sound_tree.cpp) ---
SoundState* StateOf(const ObjectNode* node);
// Creates a node with its state under the lock; nullptr after the tree reported why.
ObjectNode* CreateSoundNode(std::string_view path, bool is_group, int32_t key1, int32_t key2);
ObjectNode* CreateRootChild(std::string_view name, bool is_group, int32_t key1, int32_t key2);
void FreeSoundTree();
// Calls f(node) for every node below node (not node itself), parents before children.
template <typename F>
void ForEachBelow(ObjectNode* node, F&& f) {
  for (ObjectNode* c = node->first_child; c; c = c->next_sibling) {
    f(c);
    ForEachBelow(c, f);
  }
}
template <typename F>
void ForEachNode(F&& f) {
  if (Sys().root) ForEachBelow(Sys().root, f);
}

// --- Output levels (sound_tree.cpp) ---
// The level a node plays at: its own level times each enabled group's volume above it (>> 8
// after each), 0 under a disabled group.
int64_t LevelWithGroups(const ObjectNode* node, int64_t own_level);
// Sets the voice's gains for an own level and the node's pan.
void ApplyLevel(SoundState& s, int64_t own_level);
// The node's effective own level: its volume, or 0 when it is disabled.
int64_t EffectiveVolume(const SoundState& s);
// After a volume change: a leaf applies its own level; a group re-applies every node below it.
void ApplyVolumeChange(SoundState& s);
void ApplyPan(SoundState& s);
void ApplyFrequency(SoundState& s);

// --- Source (sound_source.cpp) ---
std::vector<uint8_t> SilentClipImage();
// Takes the file image and opens it (when sound is on): format, length, end, voice. 0 or < 0.
int LoadSource(SoundState& s, std::vector<uint8_t> image);
// Makes the voice (the output buffer) for the loaded format; fails if there is one.
int CreateVoice(SoundState& s);
void SeekSource(SoundState& s, int64_t ms);
// Reads up to n bytes (a whole number of frames) at the source position. 0 at the end,
// negative after a decoder error.
int64_t ReadSource(SoundState& s, uint8_t* out, uint32_t n);
void ReleaseVoice(SoundState& s);
void ReleaseSource(SoundState& s);

// --- Playback (playback.cpp) ---
void Play(SoundState& s, int32_t fade_time, std::unique_ptr<std::vector<uint8_t>> image,
          uint32_t now);
void FadeOut(SoundState& s, int32_t fade_time, uint32_t now);
void PauseNode(SoundState& s, uint32_t now);
void ResumeNode(SoundState& s);
// Whether the node and every group above it are enabled and not paused by request.
bool ChainAllowsPlay(const ObjectNode* node);
void Stop(SoundState& s);  // silence, free buffer and data, state 0
void FadeWalk(uint32_t now);
void PositionWalk();
void RefillWalk();
void Refill(SoundState& s);

// --- Thread (sound_thread.cpp) ---
// Posts a request under the lock and, for load, play and pause, waits until it is carried out
// (or the thread has stopped). False when the post was refused.
bool PostRequest(ObjectNode* node, uint8_t code, int32_t parameter, std::string text = {},
                 std::unique_ptr<std::vector<uint8_t>> image = nullptr);
// Waits (1 ms sleeps) until the node's play state is 0 or the thread is not running.
void WaitUntilStopped(ObjectNode* node);
bool ThreadRunning();

}  // namespace corvane::sound
