// The compiled script file set of a game (qvbin\*.qbn): loading in start-up order, and what the
// rest of the runtime reads from it afterwards: configuration, script list, labels, variable
// declarations and the on-demand loaded scripts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/format/script_file_formats.h"
#include "script/vm/script_program.h"

namespace corvane::script {

// --- Configuration (qvbin\qvcfg.qbn) ---------------------------------------------------------
const GameConfig& Config();
// Reads the configuration, the first compiled file start-up needs; a 0 x 0 screen takes the
// desktop size. 0 or -1.
int LoadConfiguration();

// Loads the rest of the compiled file set, each file needing the ones before it: error texts,
// command definitions, version and variable table, script list, declarations (applying the
// global ones), labels, then the script of "SYSTEM_START" (108180 when there is no such label). The
// unscrambling key comes from the title word in effect (build_words.h). 0 or -1 after the error
// was reported. A file whose structure does not hold together reports 104070 naming the file.
int LoadScriptFiles();

// --- Script list (qvbin\qvt_list.qbn) --------------------------------------------------------
int32_t ScriptCount();
std::string_view ScriptName(int32_t number);      // "" for an unknown number
int32_t ScriptValue(int32_t position);            // per-entry value, by entry position
int32_t FindScriptByName(std::string_view name);  // -1 when no script has that name
uint32_t BuildValue();                            // the build value of qvbin\qvt.qbn

// --- Labels (qvbin\qvl.qbn) ------------------------------------------------------------------
int32_t FindLabel(std::string_view name);  // label index or -1
const LabelRecord* Label(int32_t index);   // nullptr outside the table
int32_t LabelCount();

// The label table as a plain array, for the calls that look their label up on every run; kept
// equal to the table by the functions that load and reset it. LoadedLabel is Label inline.
extern const LabelRecord* g_label_data;
extern uint32_t g_label_count;
inline const LabelRecord* LoadedLabel(int32_t index) {
  return static_cast<uint32_t>(index) < g_label_count ? g_label_data + index : nullptr;
}

// --- Scripts (qvbin\qvtNNNNN.qbn) ------------------------------------------------------------
// Loads script n on first use (idempotent) and then applies its script-local declarations.
// Returns true when it is loaded; false after the lookup outcome (104060, 104010, 901040; 104060
// also for a number outside the script list), a malformed-file error (104070) or a declaration
// error was reported. Script numbers run from 0 to ScriptCount() inclusive.
bool LoadScript(int32_t number);
// The loaded program, or nullptr when n is outside the table or not loaded.
ScriptProgram* Program(int32_t number);

// --- Declarations (qvbin\qvv.qbn) ------------------------------------------------------------
// -1 applies every global declaration; a script number applies that script's local ones.
// 0 or -1 (900070 or a declaration error was reported).
int ApplyDeclarations(int32_t selector);
// The declarations as read, in file order (VAROP re-initialises globals from them).
struct Declaration;
const std::vector<Declaration>& Declarations();
// Applies one declaration: 900070 when its variable lies outside the variable table, else the
// variable is declared with its dimensions and initial value. False after an error was reported.
bool ApplyDeclaration(const Declaration& declaration);

// Forgets every loaded file (tests run several games in one process).
void ResetScriptFiles();

}  // namespace corvane::script
