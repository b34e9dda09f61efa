// The sound subsystem as the engine sees it: configuration, start-up and shutdown of the sound
// thread and its device, the commands SOUND, SOUNDDEL and SOUNDINFO, and system variable 4.
#pragma once
#include <string>

namespace corvane::platform {
class Platform;
}

namespace corvane::sound {

// The configuration's sound switch: 0 no sound, 1 sound, 2 sound required.
void ConfigureSound(int sound_mode);

// Creates the sound tree, starts the sound thread (which opens the audio device) and waits until
// its loop runs, then starts the silent "ROOT" sound. With a capture path, everything the mixer
// plays from now until StopSound is written there as a WAV file. False when start-up must end:
// the device froze while opening, or the "ROOT" sound could not be created.
bool StartSound(platform::Platform& platform, const std::string& capture_path);

// Ends the sound thread (a last pass silences every sound), closes the device, finishes the
// capture and frees the sound tree. Safe to call when nothing was started.
void StopSound();

// Stops everything and forgets the configuration (tests run several games in one process).
void ResetSound();

// 1 when sound is on: the configuration asks for it and the device opened.
int SoundMode();

// Where the sound thread learns whether the application is suspended and whether the game keeps
// running while its window is inactive. Every sound is paused while the application is suspended
// and, when the game does not keep running in the background, while the main window is inactive.
// Without a source nothing is ever suspended and the game keeps running in the background. Both
// are called on the sound thread with the critical section held.
struct SuspensionSource {
  bool (*suspended)() = nullptr;
  bool (*keeps_running_in_background)() = nullptr;
};
void SetSuspensionSource(SuspensionSource source);

// Binds SOUND, SOUNDDEL, SOUNDINFO and system variable 4.
void RegisterSoundCommands();

}  // namespace corvane::sound
