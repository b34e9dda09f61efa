// The sound thread: it opens the audio device, then makes a pass every 3 ms while requests wait
// and every 20 ms otherwise. A pass renders what is due (virtual device), follows the
// application's suspension, carries out the queued requests and walks the tree for fades,
// positions and refills, all under the engine's critical section.
#include <algorithm>

#include "platform/platform.h"
#include "runtime/critical_section.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "sound/sound_core.h"
#include "sound/sound_system.h"

namespace corvane::sound {
namespace {

using platform::MessageBoxIcon;
using platform::MessageBoxKind;

// Both intervals are waited before each pass: 3 ms while the queue holds requests, 20 ms when it
// is empty.
constexpr uint32_t kBusyPassMs = 3;
constexpr uint32_t kIdlePassMs = 20;
// StartSound gives up after this long only while the device has not been created; once it has, it
// waits on.
constexpr uint32_t kFreezeLimitMs = 3000;
// On the 0..256 level scale; the root sound is set to it at start and every playing sound is
// brought down to it on exit.
constexpr int32_t kRootVolume = 2;
constexpr runtime::ErrorId kErrorQueueFull = 110200;

// Every queue, tree and state access in this file goes through this one lock, shared with the rest
// of the engine.
platform::Mutex& Lock() {
  return runtime::CriticalSection();
}

// Before StartSound sets a platform, and after StopSound clears it, the global platform is used.
platform::Platform& Os() {
  return Sys().platform ? *Sys().platform : platform::Get();
}

// --- Requests ---------------------------------------------------------------------------------

bool NotStopped(const SoundState& s) {
  return s.play_state != kStopped;
}

// A load on a sound that is not stopped only stops it; the load itself does not happen, and
// play_state stays as Stop leaves it.
void Load(SoundState& s, QueueEntry& e) {
  if (NotStopped(s)) {
    Stop(s);
    return;
  }
  // File names longer than kMaxSoundFileName are cut to that length.
  s.file_name = e.text.substr(0, kMaxSoundFileName);
  s.decoder_loops = 0;
  // 256 is the centre pan and the unchanged frequency.
  s.pan = 256;
  s.frequency = 256;
  s.start = s.loop_start = s.end = 0;
  s.latched = false;
  s.latched_end = s.latched_loop_start = 0;
  s.played_bytes = 0;
  std::vector<uint8_t> image;
  // A silent clip gets the built-in image; otherwise the image is moved out of the queue entry, or
  // stays empty when none was posted.
  if (s.IsSilentClip()) {
    image = SilentClipImage();
  } else if (e.image) {
    image = std::move(*e.image);
  }
  // Here play_state is kStopped, since other states returned above; it becomes kLoaded only if
  // LoadSource returns 0.
  if (LoadSource(s, std::move(image)) == 0) s.play_state = kLoaded;
}

// Parameter 1 pauses, any other value resumes; a group passes the same action to every state below
// it, and only the requested node's own paused flag is set.
void PauseRequest(SoundState& s, int32_t parameter, uint32_t now) {
  s.paused = static_cast<uint8_t>(parameter);
  auto apply = [&](SoundState& n) {
    if (parameter == 1) {
      PauseNode(n, now);
    } else {
      ResumeNode(n);
    }
  };
  apply(s);
  if (s.node && s.node->is_group) {
    ForEachBelow(s.node, [&](ObjectNode* n) {
      if (SoundState* c = StateOf(n)) apply(*c);
    });
  }
}

// Entries whose node has no state are dropped; each case reads the parameter as its value, and
// most of them act only on a sound that is not stopped.
void CarryOut(QueueEntry& e, uint32_t now) {
  SoundState* s = StateOf(e.node);
  if (!s) return;
  const int32_t p = e.parameter;
  switch (e.code) {
    case kRequestLoad:
      Load(*s, e);
      break;
    case kRequestPlay:
      Play(*s, p, std::move(e.image), now);
      break;
    case kRequestPause:
      PauseRequest(*s, p, now);
      break;
    case kRequestFadeOut:
      FadeOut(*s, p, now);
      break;
    case kRequestSetVolume:
      // Volume, target and previous target all become the same value, so no fade is left pending.
      s->volume = s->target = s->previous_target = p;
      ApplyVolumeChange(*s);
      break;
    case kRequestSetTarget:
      // Only the target changes here; the volume is left for the tree walks to bring towards it.
      s->previous_target = s->target;
      s->target = p;
      break;
    case kRequestSetLoops:
      if (NotStopped(*s)) s->decoder_loops = p;
      break;
    case kRequestSetEnd:
      // An end past the sound is cut to its length: with length 44100, a requested 100000 gives
      // 44100.
      if (NotStopped(*s)) s->end = static_cast<int32_t>(std::min<int64_t>(p, s->length));
      break;
    case kRequestSetStart:
      // A start at or past the length falls back to 0 rather than being clamped.
      if (NotStopped(*s)) s->start = p < s->length ? p : 0;
      break;
    case kRequestSetLoopStart:
      if (NotStopped(*s)) s->loop_start = p < s->length ? p : 0;
      break;
    case kRequestSetPan:
      if (NotStopped(*s)) {
        s->pan = p;
        ApplyPan(*s);
      }
      break;
    case kRequestSetFrequency:
      if (NotStopped(*s)) {
        s->frequency = p;
        ApplyFrequency(*s);
      }
      break;
    case kRequestRelease:
      if (NotStopped(*s)) {
        // Release clears the file name only for a sound that is not stopped; a stopped one keeps
        // its name.
        Stop(*s);
        s->file_name.clear();
      }
      break;
    default:  // probe, and codes nobody posts
      break;
  }
}

// --- Suspension ---------------------------------------------------------------------------------

// Pauses or resumes every sound for the application, leaving the nodes' own paused flags alone;
// a sound paused by request or under a disabled or paused group stays paused.
void FollowSuspension(uint32_t now) {
  SoundSystem& sys = Sys();
  bool (*suspended_query)() = sys.suspended.load();
  bool (*keep_query)() = sys.keeps_running_in_background.load();
  // A missing suspension query counts as not suspended.
  const bool suspended = suspended_query && suspended_query();
  // A missing keep-running query counts as keep playing.
  const bool keep_playing = !keep_query || keep_query();
  // With background play allowed, only suspension pauses everything; without it, so does an
  // inactive main window.
  const bool pause_all = keep_playing ? suspended : suspended || !Os().IsMainWindowActive();
  // Acts only on a change, so each pause-all is matched by exactly one resume-all.
  if (pause_all == sys.globally_paused) return;
  if (pause_all) {
    ForEachNode([&](ObjectNode* n) {
      if (SoundState* s = StateOf(n)) PauseNode(*s, now);
    });
    sys.globally_paused = true;
  } else {
    sys.globally_paused = false;
    ForEachNode([&](ObjectNode* n) {
      if (SoundState* s = StateOf(n)) ResumeNode(*s);
    });
  }
}

// The last pass: every playing sound goes down to level 2 and is marked stopped.
void SilenceForExit() {
  ForEachNode([](ObjectNode* n) {
    SoundState* s = StateOf(n);
    // States ordered before kFadingIn are passed over; every other state is set to the exit level
    // and marked stopped.
    if (!s || s->play_state < kFadingIn) return;
    ApplyLevel(*s, kRootVolume);
    s->play_state = kStopped;
  });
}

// Rendering runs before the lock is taken; the rest holds the lock for the whole pass, and one
// timestamp serves every request and walk in the pass.
void Pass(bool last) {
  SoundSystem& sys = Sys();
  if (sys.device) sys.device->RenderDue();
  platform::MutexLock lock(Lock());
  const uint32_t now = Os().TimeMs();
  FollowSuspension(now);
  // The queue is drained in full each pass; entries whose node was forgotten are finished without
  // action, so their waiters are still released.
  while (QueueEntry* e = sys.queue.Next()) {
    if (e->node) CarryOut(*e, now);
    sys.queue.Finish(e);
  }
  if (last) {
    SilenceForExit();
  } else {
    FadeWalk(now);
    PositionWalk();
    RefillWalk();
  }
  sys.last_pass_time = now;
}

// With the device present, the device decides how the wait passes; without it, this is a real
// sleep.
void WaitBetweenPasses(uint32_t ms) {
  SoundSystem& sys = Sys();
  if (sys.device) {
    sys.device->WaitBetweenPasses(ms);
  } else {
    Os().SleepMs(ms);
  }
}

// Shows nothing for success or for kOtherFailure; every other result gets an error message box,
// and for kNoDriver the text depends on whether mode is 2.
void ShowOpenFailure(platform::AudioOpenResult result, int mode) {
  const char* text = nullptr;
  switch (result) {
    case platform::AudioOpenResult::kOk:
      return;
    case platform::AudioOpenResult::kOutOfMemory:
      text = "メモリ不足です。";
      break;
    case platform::AudioOpenResult::kInvalidParameter:
      text = "無効なパラメータです。";
      break;
    case platform::AudioOpenResult::kDeviceBusy:
      text =
          "サウンドリソースが使用中でした。他の音楽プレーヤー等、起動、常駐しているソフトがあれば終"
          "了"
          "させてください。";
      break;
    case platform::AudioOpenResult::kNoDriver:
      text = mode == 2
                 ? "利用可能なサウンドドライバが存在しませんでした。起動にはサウンド機能が正常"
                   "に動作している必要があります。"
                 : "サウンド機能が無効になっています。アプリケーション終了までサウンドは出力さ"
                   "れません。";
      break;
    case platform::AudioOpenResult::kOtherFailure:
      return;  // disabled silently
  }
  ShowMessage(Sjis("サウンド初期化エラー"), MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
              Sjis(text).c_str());
}

void ThreadBody(void*) {
  SoundSystem& sys = Sys();
  const int mode = sys.mode.load();
  // Mode 0 opens no device; a missing device counts as kNoDriver.
  if (mode != 0) {
    const platform::AudioOpenResult result = sys.device
                                                 ? sys.device->Open(&Mixer::Render, sys.mixer.get())
                                                 : platform::AudioOpenResult::kNoDriver;
    {
      platform::MutexLock lock(Lock());
      // Set under the lock whatever the result, since StartSound's freeze check reads it.
      sys.device_created = true;
    }
    if (result != platform::AudioOpenResult::kOk) {
      ShowOpenFailure(result, mode);
      // After a failed open the thread still runs passes, with mode 0.
      sys.mode.store(0);
    }
  }
  // StartSound and every WaitFor poll this state; it is set only after the open attempt has
  // finished.
  sys.thread_state.store(kThreadRunning);
  for (;;) {
    bool pending;
    {
      platform::MutexLock lock(Lock());
      pending = sys.queue.Pending();
    }
    WaitBetweenPasses(pending ? kBusyPassMs : kIdlePassMs);
    // The stop flag is read before the pass, so the last pass still carries out what was queued,
    // then silences everything.
    const bool last = sys.stop_requested.load();
    Pass(last);
    if (last) break;
  }
  {
    platform::MutexLock lock(Lock());
    // After the last pass every source is released and every sound marked stopped, before the
    // device closes.
    ForEachNode([](ObjectNode* n) {
      if (SoundState* s = StateOf(n)) {
        ReleaseSource(*s);
        s->play_state = kStopped;
      }
    });
  }
  if (sys.device) sys.device->Close();
  // Finished is stored before pass timing ends, so a waiter sees it even when passes no longer
  // run.
  sys.thread_state.store(kThreadFinished);
  if (sys.device) sys.device->EndPassTiming();
}

// One step of a wait for the sound thread: a millisecond's sleep, or with the virtual device a
// pass made at once, so that waiting takes no virtual time.
void WaitStep() {
  // RunPassNow returning true means a pass was made at once, so no sleep is needed.
  if (Sys().device && Sys().device->RunPassNow()) return;
  Os().SleepMs(1);
}

// Polls until done() holds or the thread is not running.
template <typename F>
void WaitFor(F done) {
  for (;;) {
    {
      platform::MutexLock lock(Lock());
      // The thread state is checked too, so a waiter is never stuck on a thread that has stopped
      // or never ran.
      if (done() || Sys().thread_state.load() != kThreadRunning) return;
    }
    WaitStep();
  }
}

}  // namespace

// --- Queue
// ----------------------------------------------------------------------------------------

int SoundQueue::Post(ObjectNode* node, uint8_t code, int32_t parameter, std::string text,
                     std::unique_ptr<std::vector<uint8_t>> image) {
  // One slot always stays empty, so the ring holds kEntries - 1 requests: with read_ at 0 and
  // write_ at kEntries - 1, next equals read_ and the post fails.
  const uint32_t next = (write_ + 1) % kEntries;
  if (next == read_) {
    runtime::ReportSystemError(kErrorQueueFull, false);
    return -1;
  }
  QueueEntry& e = entries_[write_];
  e.node = node;
  e.code = code;
  e.parameter = parameter;
  e.text = std::move(text);
  e.image = std::move(image);
  // Cleared before the index is returned, so a waiter on this slot cannot see a stale done from an
  // earlier request.
  e.done.store(false);
  const int index = static_cast<int>(write_);
  write_ = next;
  return index;
}

QueueEntry* SoundQueue::Next() {
  // Next does not advance the ring; each entry it gives must go to Finish before the next one can
  // be read.
  return read_ == write_ ? nullptr : &entries_[read_];
}

void SoundQueue::Finish(QueueEntry* e) {
  // The image and text are dropped before done is set, so a finished slot holds no data.
  e->image.reset();
  e->text.clear();
  e->done.store(true);
  read_ = (read_ + 1) % kEntries;
}

// Only the live entries, from read_ up to write_, are searched; a forgotten entry stays in the
// ring and Pass finishes it without action.
void SoundQueue::ForgetNode(ObjectNode* node) {
  for (uint32_t i = read_; i != write_; i = (i + 1) % kEntries) {
    if (entries_[i].node == node) entries_[i].node = nullptr;
  }
}

void SoundQueue::Clear() {
  // Every slot is reset, not just the live ones.
  for (QueueEntry& e : entries_) {
    e.node = nullptr;
    e.image.reset();
    e.text.clear();
    e.done.store(false);
  }
  read_ = write_ = 0;
}

// --- Posting ----------------------------------------------------------------------------------

bool ThreadRunning() {
  return Sys().thread_state.load() == kThreadRunning;
}

// Posts under the lock, but waits outside it so the thread can take the lock. Load, Play and Pause
// block until their entry is done or the thread stops; other codes return once queued. False when
// the thread is not running or the queue is full.
bool PostRequest(ObjectNode* node, uint8_t code, int32_t parameter, std::string text,
                 std::unique_ptr<std::vector<uint8_t>> image) {
  int index;
  {
    platform::MutexLock lock(Lock());
    // Without a running thread nothing would carry the request out.
    if (!ThreadRunning()) return false;
    index = Sys().queue.Post(node, code, parameter, std::move(text), std::move(image));
  }
  if (index < 0) return false;
  if (code == kRequestLoad || code == kRequestPlay || code == kRequestPause) {
    WaitFor([index] { return Sys().queue.Done(index); });
  }
  return true;
}

// Also returns when the node has no state.
void WaitUntilStopped(ObjectNode* node) {
  WaitFor([node] {
    const SoundState* s = StateOf(node);
    return !s || s->play_state == kStopped;
  });
}

// --- Start and stop ---------------------------------------------------------------------------

void ConfigureSound(int sound_mode) {
  // The configured mode is always stored; the live mode changes only while sound is not started,
  // and StartSound copies it in.
  Sys().configured_mode = sound_mode;
  if (!Sys().started) Sys().mode.store(sound_mode);
}

int SoundMode() {
  // Any nonzero mode reports as 1.
  return Sys().mode.load() != 0 ? 1 : 0;
}

void SetSuspensionSource(SuspensionSource source) {
  Sys().suspended.store(source.suspended);
  Sys().keeps_running_in_background.store(source.keeps_running_in_background);
}

// Order matters. The old system is stopped first, then the device, mixer, queue and flags are set
// up, the tree is created with its S0 group, and the thread starts. StartSound waits until the
// thread runs, then starts the silent ROOT sound through the queue.
bool StartSound(platform::Platform& os, const std::string& capture_path) {
  StopSound();
  SoundSystem& sys = Sys();
  sys.platform = &os;
  sys.device = os.Audio();
  sys.mixer = std::make_unique<Mixer>();
  sys.mixer->SetDevice(sys.device);
  sys.queue.Clear();
  sys.mode.store(sys.configured_mode);
  sys.started = true;
  sys.device_created = false;
  sys.globally_paused = false;
  sys.stop_requested.store(false);
  sys.froze = false;
  sys.last_pass_time = os.TimeMs();
  if (!capture_path.empty()) {
    // The device does the capture when there is one; otherwise the system's own capture is used. A
    // failure only shows a message.
    const bool opened =
        sys.device ? sys.device->StartCapture(capture_path) : sys.capture.Start(capture_path);
    if (!opened) {
      ShowMessage("", MessageBoxKind::kOk, MessageBoxIcon::kError,
                  "The audio capture file could not be created.");
    }
  }
  {
    platform::MutexLock lock(Lock());
    auto root = MakeRootNode();
    // The tree takes a raw pointer; FreeSoundTree frees it.
    sys.root = root.release();
    if (!CreateRootChild("S0", true, 1, 0)) return false;
  }

  if (sys.device) sys.device->BeginPassTiming();
  sys.thread = std::make_unique<platform::Thread>();
  // When the thread cannot start, sound is turned off with mode 0, and StartSound still returns
  // true.
  if (!sys.thread->Start(&ThreadBody, nullptr)) {
    if (sys.device) sys.device->EndPassTiming();
    ShowMessage("", MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
                Sjis("[エラー]\n\nSoundスレッドが作成できませんでした。").c_str());
    sys.mode.store(0);
    return true;
  }
  // The wait steps first, so that it behaves the same however fast the thread is.
  const uint32_t began = os.TimeMs();
  for (;;) {
    WaitStep();
    bool running, created;
    {
      platform::MutexLock lock(Lock());
      running = sys.thread_state.load() == kThreadRunning;
      created = sys.device_created;
    }
    if (running) break;
    // The limit counts only while the device has not been created. On a freeze the state is set to
    // finished so that waits return, and froze tells StopSound not to join.
    if (!created && os.TimeMs() - began >= kFreezeLimitMs) {
      ShowMessage(
          "", MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
          Sjis("DirectSoundの初期化でフリーズを検出しました。\r\n強制的に終了します。").c_str());
      sys.thread_state.store(kThreadFinished);
      sys.froze = true;
      return false;
    }
  }
  // With mode 0, which a failed open also sets, no ROOT sound is made.
  if (sys.mode.load() == 0) return true;
  ObjectNode* root_sound;
  {
    platform::MutexLock lock(Lock());
    root_sound = CreateRootChild("ROOT", false, kSilentClipKey, 0);
    if (!root_sound) return false;
    StateOf(root_sound)->codec = kCodecWav;
    // The name matches the load text below, so the load has a non-empty name.
    StateOf(root_sound)->file_name = " ";
  }
  // Volume first, because Load does not reset it; Load and Play then each wait for the thread to
  // carry them out.
  PostRequest(root_sound, kRequestSetVolume, kRootVolume);
  PostRequest(root_sound, kRequestLoad, 0, " ");
  PostRequest(root_sound, kRequestPlay, 0);
  return true;
}

void StopSound() {
  SoundSystem& sys = Sys();
  if (!sys.started) return;
  // The thread sees this before its next pass, makes that pass the last one, then exits.
  sys.stop_requested.store(true);
  if (sys.froze) {
    // A thread that froze while opening the device is not waited for: it is left to the end of
    // the process, and so is what it uses.
    (void)sys.thread.release();
    (void)sys.mixer.release();
    sys.device = nullptr;
  } else if (sys.thread) {
    while (sys.thread_state.load() == kThreadRunning) WaitStep();
    sys.thread->Join();
  }
  // Capture is finished only after the thread has stopped writing to the device.
  if (sys.device) {
    sys.device->FinishCapture();
  } else {
    sys.capture.Finish();
  }
  {
    // The queue is cleared before the tree is freed, so no entry is left pointing at a freed node.
    platform::MutexLock lock(Lock());
    sys.queue.Clear();
    FreeSoundTree();
  }
  sys.thread.reset();
  sys.mixer.reset();
  sys.thread_state.store(kThreadNotStarted);
  sys.started = false;
  sys.device = nullptr;
  sys.platform = nullptr;
}

// Unlike StopSound, this also turns sound off for the next start and removes the suspension
// queries.
void ResetSound() {
  StopSound();
  Sys().configured_mode = 0;
  Sys().mode.store(0);
  SetSuspensionSource({});
}

}  // namespace corvane::sound
