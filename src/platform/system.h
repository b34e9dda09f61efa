// Facts about the machine and the user's folders, and the environment of the process. Paths are
// UTF-8 host paths.
#pragma once
#include <string>
#include <string_view>

namespace corvane::platform {

// Logical processors that may run threads of this process (at least 1).
int ProcessorCount();

// The running executable's folder (with no trailing "/"; the path is in process.h).
std::string ExecutableFolder();

// The value of an environment variable, or "" when it is not set.
std::string EnvironmentValue(std::string_view name);

// Writes "corvane: <text>" as one line to standard error (UTF-8).
void WriteWarning(std::string_view text);

// Per-user folders of the XDG base directory and user-dirs conventions. None of them is created.
std::string UserRuntimeFolder();    // $XDG_RUNTIME_DIR, else a private folder under /tmp
std::string UserDataFolder();       // $XDG_DATA_HOME, else ~/.local/share
std::string UserConfigFolder();     // $XDG_CONFIG_HOME, else ~/.config
std::string UserDocumentsFolder();  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
std::string UserPicturesFolder();   // XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures

}  // namespace corvane::platform
