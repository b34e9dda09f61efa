/*
 * Holds the run's quit flag as a plain bool, and the restart switch and frame suspension as
 * atomics. ResetRunControl puts all three back to their starting values.
 */
#include "runtime/run_control.h"

#include <atomic>

namespace corvane::runtime {

bool g_quit_flag = false;

namespace {
std::atomic<uint8_t> g_restart_switch{0};
std::atomic<bool> g_frames_suspended{false};
}  // namespace

void SetRestartSwitch(uint8_t value) {
  g_restart_switch = value;
}
bool RestartRequested() {
  return g_restart_switch != 0;
}

void SetFramesSuspended(bool suspended) {
  g_frames_suspended = suspended;
}
bool FramesSuspended() {
  return g_frames_suspended;
}

void ResetRunControl() {
  g_quit_flag = false;
  g_restart_switch = 0;
  g_frames_suspended = false;
}

}  // namespace corvane::runtime
