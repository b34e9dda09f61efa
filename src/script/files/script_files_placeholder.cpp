// Placeholder bodies so that start-up links while the loaders are being written.
#include "script/files/script_files.h"

namespace corvane::script {

namespace {
// Default-constructed configuration; nothing in these bodies ever changes it, so Config always
// returns its defaults.
GameConfig g_config;
}

const GameConfig& Config() { return g_config; }
// Both loaders return 0 without reading anything, so start-up goes on.
int LoadConfiguration() { return 0; }
int LoadScriptFiles() { return 0; }
int32_t ScriptCount() { return 0; }
std::string_view ScriptName(int32_t) { return {}; }
int32_t ScriptValue(int32_t) { return 0; }
// Lookups give -1 or nullptr, meaning "not found", and both counts are 0, so callers find nothing
// to index.
int32_t FindScriptByName(std::string_view) { return -1; }
uint32_t BuildValue() { return 0; }
int32_t FindLabel(std::string_view) { return -1; }
const LabelRecord* Label(int32_t) { return nullptr; }
int32_t LabelCount() { return 0; }
bool LoadScript(int32_t) { return false; }
ScriptProgram* Program(int32_t) { return nullptr; }
int ApplyDeclarations(int32_t) { return 0; }
void ResetScriptFiles() {}

}  // namespace corvane::script
