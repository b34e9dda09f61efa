// The one place that knows every subsystem: it registers their commands and system variables,
// and puts the whole engine back to the state of a fresh process.
#pragma once

namespace corvane::engine {

// Binds every subsystem's command handlers and system-variable numbers over the VM's defaults.
// Start-up calls it before the first script loads (loading copies handler pointers) and before
// the global declarations are evaluated (their initial values may read system variables).
void RegisterSubsystems();

// Forgets everything a previous run left in the process (tests and restarts run several games in
// one process), then registers the subsystems again.
void ResetEngineState();

}  // namespace corvane::engine
