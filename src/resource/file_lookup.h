// The finder and the readers: a name is looked up in the memory cache, the compiler output list,
// the packs and the loose files, in the order the game's settings choose; the source that has it
// is recorded in a FileRequest, and ReadFoundFile then loads the whole file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "resource/file_request.h"

namespace corvane::resource {

// Settings from the game's configuration; they take effect for every later lookup. Until
// start-up passes them in, all are 0: packs before loose files, no extension probing.
struct LookupSettings {
  bool loose_first_development = false;   // loose files before packs when pack mode is off
  bool loose_first_packed = false;        // the same when pack mode is on
  uint8_t image_extension_order[7] = {};  // 1 .png 2 .bmp 3 .jpg 4 .gif 5 .psb 6 .webp
  uint8_t sound_extension_order[2] = {};  // 1 .ogg 2 .wav
};
void SetLookupSettings(const LookupSettings& settings);
const LookupSettings& CurrentLookupSettings();

// Whether loose files are asked before packs under the current settings and pack mode.
bool LooseFilesFirst();

// Asks the sources in the search order. Returns the FileSourceKind (1..5) of the first that has
// the name, 0 when none has it, -2 when a pack holding an entry with the name's hash cannot be
// opened. With want_type set, a loose file's type comes from its extension.
int FindFile(FileRequest* request, std::string_view name, bool want_type);

enum class ProbeMode { kImage = 0, kSound = 1, kAny = 9 };

// Longest name the finder handles (the engine's name buffers hold 260 characters).
constexpr size_t kMaxGameNameLength = 260;

// Normalises name ("\" to "/", "." and ".." resolved, lower case, "/" to "\"), probes the image
// or sound extensions by mode and leaves the name found in *found_name. 0 found, 1 not found,
// -1 on an error (a pack that cannot be opened, an unknown mode).
int FindResourceFile(FileRequest* request, std::string* found_name, std::string_view name,
                     int mode);

// The name FindResourceFile would look up first, without probing (for tests and messages).
std::string NormaliseResourceName(std::string_view name);

// Loads the file the finder found. 0 with size and data set; -3 could not open or out of
// memory; -2 a pack entry damaged beyond repair or not decompressible; 254 when nothing was
// found. Failures are reported here (104010, 104030, 104100, ...); name is used in messages.
int ReadFoundFile(FileRequest* request, std::string_view name);

}  // namespace corvane::resource
