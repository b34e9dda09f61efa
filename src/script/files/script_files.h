// The compiled script file set of a game (qvbin\*.qbn): loading in start-up order, and what the
// rest of the runtime reads from it afterwards: configuration, script list, labels, variable
// declarations and the on-demand loaded scripts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/files/script_program.h"

namespace corvane::script {

// --- Configuration (qvbin\qvcfg.qbn) ---------------------------------------------------------
struct GameConfig {
  int32_t screen_width = 0;  // logical size of the main window; the desktop's when both are 0
  int32_t screen_height = 0;
  bool show_window_after_first_frame = false;
  uint8_t image_extension_order[8] = {};
  uint8_t sound_extension_order[4] = {};
  bool game_thread = false;
  bool developer_mode = false;
  uint8_t sound_switch = 0;
  uint8_t resizable_frame = 0;
  uint8_t window_style = 0;
  bool loose_first_development = false;
  bool loose_first_packed = false;
  std::string title;  // code page 932; a single space when the file's title is empty
  int32_t texture_width = 256, texture_height = 256;
};
const GameConfig& Config();
// Step 1 of the start-up order; needs the desktop size for a 0/0 screen. 0 or -1.
int LoadConfiguration();

// Steps 2-8 of the start-up order: error texts, command definitions (which builds the command
// table), version and variable table, script list, declarations (applying the global ones),
// labels, then loads the script of "SYSTEM_START" (108180 when there is no such label). The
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
struct LabelRecord {
  std::string name;
  uint32_t hash = 0;
  int32_t instruction = 0;
  uint16_t script = 0;
  uint8_t block_depth = 0;
  uint8_t loop_depth = 0;
};
int32_t FindLabel(std::string_view name);  // label index or -1
const LabelRecord* Label(int32_t index);   // nullptr outside the table
int32_t LabelCount();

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
