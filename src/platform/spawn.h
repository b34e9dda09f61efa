// Starting a program that outlives this one (a restart, the settings program).
#pragma once
#include <string>
#include <vector>

namespace corvane::platform {

// Starts path with args (not including the program name) in a session of its own, its standard
// input on /dev/null. False when it cannot be started.
bool SpawnDetached(const std::string& path, const std::vector<std::string>& args);

// True when path names a regular file this user may execute.
bool IsExecutableProgram(const std::string& path);

}  // namespace corvane::platform
