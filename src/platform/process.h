// The running program's own file, and the programs that open documents: which program the
// desktop associates with a file, and running a program to its end.
#pragma once
#include <string>
#include <vector>

namespace corvane::platform {

// Absolute UTF-8 path of the running executable; "" when it cannot be determined.
std::string ExecutablePath();

// The program and arguments that open target (a host path or an address such as "https://...")
// with the program associated with it: an executable regular file runs itself with the
// parameters split at spaces; anything else goes to the desktop's opener (xdg-open), which takes
// no parameters. No shell is involved. False when nothing can open it.
bool OpenCommandFor(const std::string& target, const std::string& parameters,
                    std::string* program, std::vector<std::string>* args);

// Runs program with args (not including the program name) and blocks until it ends. False when
// it could not be started.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args);

// The program that would open path: the file itself when it is executable, else the desktop's
// opener found on PATH; "" when the file is missing or nothing would open it.
std::string AssociatedProgram(const std::string& path);

}  // namespace corvane::platform
