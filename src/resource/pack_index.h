// The packs of a game: discovery of ".qpf" files in the game folder and its "pac" sub-folder (or
// the one pack appended to the program file), registration, the global index of every entry
// sorted by name hash, entry lookup and entry reading. Names are not held in memory: a lookup
// binary-searches the hash and checks the name in the pack file itself.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "resource/file_request.h"

namespace corvane::resource {

constexpr int kPackTableSlots = 100;  // at most 99 packs register
constexpr int kMaxPackEntries = 200000;

// Looks for a pack appended to the program file (start-up calls it before LoadPackIndex). 0, or
// -1 when start-up must stop (a broken build: shows "FS"). The first form asks the port layer
// for the running program's path.
int DetectEmbeddedPack();
int DetectEmbeddedPackIn(const std::string& program_path);
bool HasEmbeddedPack();
bool IsScreenSaverBuild();

// Discovers, registers and indexes every pack under the game folder (or only the embedded one).
// 0, or -1 after the reason was reported.
int LoadPackIndex();

// Whether the game runs from packs: "qvbin\qvcfg.qbn" was found in a pack, or the program
// carries an embedded pack.
bool IsPackMode();

// The pack source of the finder. kFound sets the request's pack fields and type; kUnopenable
// means a pack holding an entry with the name's hash cannot be opened.
enum class PackLookup { kFound, kNotFound, kUnopenable };
PackLookup FindPackEntry(FileRequest* request, std::string_view name);

// Reads the entry FindPackEntry found, checking, repairing and decompressing it. 0 with size and
// data set; -2 damaged beyond repair or not decompressible; -3 unopenable or out of memory.
// Each failure is reported (104100, 900040, 106010, 104030, 901040).
int ReadPackEntry(FileRequest* request, std::string_view name);

int PackCount();
// The registered pack's path as messages show it ("." + "\" + file, lower case, code page 932).
std::string_view PackName(int pack_index);
int PackEntryCount();
// The pack that could not be opened in the last lookup that returned -2.
std::string_view LastUnopenablePack();

// Forgets every pack, the embedded pack and pack mode (tests, restarts).
void ResetPacks();

}  // namespace corvane::resource
