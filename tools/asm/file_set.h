// Writes an assembled game as the bytes of its qvbin file set: configuration, error texts,
// command definitions, version, script list, declarations, labels and the scrambled scripts.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "asm/assembler.h"
#include "asm/project.h"

namespace corvane::assembler {

struct OutputFile {
  std::string name;  // inside qvbin/, e.g. "qvcfg.qbn" or "qvt00000.qbn"
  std::vector<uint8_t> bytes;
};

// False with a message when a setting cannot be stored (a title that does not convert to code
// page 932 or is too long for the file).
bool BuildFileSet(const ProjectSettings& project, const AssembledGame& game,
                  std::vector<OutputFile>* out, std::string* error);

// The individual files, exposed for tests.
std::vector<uint8_t> ConfigurationFile(const ProjectSettings& project, const std::string& title);
std::vector<uint8_t> ErrorTextFile();
std::vector<uint8_t> CommandDefinitionFile();
std::vector<uint8_t> VersionFile(const AssembledGame& game, uint32_t build_value);
std::vector<uint8_t> ScriptListFile(const AssembledGame& game);
std::vector<uint8_t> DeclarationFile(const AssembledGame& game);
std::vector<uint8_t> LabelFile(const AssembledGame& game);
std::vector<uint8_t> ScriptFile(const ScriptOut& script, const uint8_t key[4]);
// Names of the declared variables as JSON ({"1000": {"name": ..., "scope": ..., ...}}), beside
// the declaration file for tools that show variables by name.
std::string VariableNamesJson(const AssembledGame& game);

// The scrambling key: CRC-32 of the title word, most significant byte first.
void ScrambleKey(const std::string& title_word, uint8_t key[4]);

}  // namespace corvane::assembler
