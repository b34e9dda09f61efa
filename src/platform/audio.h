// The audio output device: 44.1 kHz, stereo, 16-bit, pulled by a render function that the
// engine's mixer provides. A real device pulls from its own thread; the headless backend's
// virtual device renders on the sound thread, exactly as many frames as its virtual clock has
// reached. Either can copy what it plays into a WAV file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvane::platform {

constexpr uint32_t kAudioRate = 44100;
constexpr uint32_t kAudioChannels = 2;

// Fills `frames` interleaved stereo frames. Called on the device's thread: it must not block on
// engine locks nor allocate.
using AudioRender = void (*)(void* context, int16_t* interleaved, uint32_t frames);

enum class AudioOpenResult {
  kOk,
  kNoDriver,    // no audio driver could be started
  kDeviceBusy,  // a driver exists but the output cannot be had
  kOutOfMemory,
  kInvalidParameter,
  kOtherFailure,
};

// Writes a 16-bit stereo 44.1 kHz PCM WAV with the 44-byte header; the sizes in the header are
// patched when the capture finishes.
class AudioCapture {
 public:
  AudioCapture() = default;
  ~AudioCapture() { Finish(); }
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  // False when the file cannot be created.
  bool Start(const std::string& utf8_path);
  bool Active() const { return file_ != nullptr; }
  void Append(const int16_t* interleaved, uint32_t frames);
  // Patches the header and closes the file. False when writing failed at any point.
  bool Finish();

 private:
  std::FILE* file_ = nullptr;
  uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the output and starts pulling frames through render(context, ...).
  virtual AudioOpenResult Open(AudioRender render, void* context) = 0;
  // Stops pulling and closes the output. Nothing is rendered after it returns.
  virtual void Close() = 0;

  // While held, the render function does not run (voices are attached and detached).
  virtual void LockRender() = 0;
  virtual void UnlockRender() = 0;

  // The sound thread's pacing. BeginPassTiming is called by the thread that starts the sound
  // thread, before it starts; WaitBetweenPasses is the sound thread's pause between two passes;
  // EndPassTiming is the last thing the sound thread does. A virtual clock does not run past a
  // pass that is due until the sound thread has made it, so every pass happens at the same
  // virtual time in every run.
  virtual void BeginPassTiming() {}
  virtual void WaitBetweenPasses(uint32_t ms) = 0;
  virtual void EndPassTiming() {}

  // Renders what is due by the clock's present time (virtual device); a real device renders on
  // its own and does nothing here.
  virtual void RenderDue() {}

  // For a thread that waits for the sound thread's work: a virtual device has the sound thread
  // make a pass now, at the present virtual time, and returns true once it is made; a real
  // device returns false and the caller sleeps a millisecond as usual.
  virtual bool RunPassNow() { return false; }

  // Copies everything rendered from now on into a WAV file (see AudioCapture).
  bool StartCapture(const std::string& utf8_path) { return capture_.Start(utf8_path); }
  bool FinishCapture() { return capture_.Finish(); }

 protected:
  AudioCapture capture_;
};

}  // namespace corvane::platform
