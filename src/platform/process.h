// The running program's own file, and starting other programs: opening a document or address
// with the program the desktop associates with it, or running an executable file directly.
#pragma once
#include <string>

namespace corvane::platform {

// Absolute UTF-8 path of the running executable; "" when it cannot be determined.
std::string ExecutablePath();

// Opens target (a host path or an address such as "https://...") with the program associated
// with it. An executable regular file is run itself with parameters split at spaces; anything
// else goes to the desktop's opener (xdg-open), which takes no parameters. No shell is involved.
// With wait set, blocks until the started process ends. False when it could not be started.
bool OpenWithAssociatedProgram(const std::string& target, const std::string& parameters, bool wait);

// The program that would open path: the file itself when it is executable, else the desktop's
// opener found on PATH; "" when the file is missing or nothing would open it.
std::string AssociatedProgram(const std::string& path);

}  // namespace corvane::platform
