// SDL and the libraries it loads (X11 extensions, the session bus for input methods, the ALSA and
// PulseAudio drivers) keep some data for the life of the process and drop it unfreed when they are
// unloaded at the end. When the program is built with a leak checker, what the backend allocates
// inside SDL while one of these guards lives is not counted.
#pragma once

extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

namespace corvane::platform {

class LeakCheckPause {
 public:
  LeakCheckPause() {
    if (__lsan_disable) __lsan_disable();
  }
  ~LeakCheckPause() {
    if (__lsan_enable) __lsan_enable();
  }
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

}  // namespace corvane::platform
