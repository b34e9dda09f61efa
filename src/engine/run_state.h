// The state of one run of the program, shared by start-up, the main loop, the frame step and
// shutdown.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/engine_hooks.h"
#include "engine/program.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"
#include "platform/thread.h"

namespace corvane::engine {

// Game thread state byte (guarded by the critical section).
constexpr uint8_t kGameThreadRunning = 0;
constexpr uint8_t kGameThreadDone = 9;

struct RunState {
  platform::Platform* platform = nullptr;
  RunOptions options;
  const EngineHooks* hooks = nullptr;
  RunResult result;

  // Single-instance guards.
  std::string instance_name;
  std::string folder_name;
  platform::InstanceLock start_lock;
  platform::InstanceLock instance_lock;
  platform::InstanceLock folder_lock;
  bool lock_warning_given = false;  // a lock that cannot be taken is reported once per run

  bool appended_game_data = false;  // the executable carries the game (the pack layer decides)
  platform::Size client_size;
  bool main_window_created = false;
  bool task_tree_created = false;

  // Main loop and frame step.
  bool running = true;
  bool skip_drawing = false;
  bool first_frame_done = false;
  int64_t frames_run = 0;
  size_t next_scripted_event = 0;  // the first event of options.scripted_input not yet posted
  bool game_thread_mode = false;
  platform::Thread game_thread;
  uint8_t game_thread_state = kGameThreadDone;
  std::atomic<bool> startup_complete{false};
};

}  // namespace corvane::engine
