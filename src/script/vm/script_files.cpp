// The compiled script file set: start-up order, what stays in memory afterwards, and the
// on-demand loading of scripts.
#include "script/vm/script_files.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/dbcs.h"
#include "platform/platform.h"
#include "resource/game_files.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/build_words.h"
#include "script/format/command_defs.h"
#include "script/format/script_file_formats.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/variables.h"

namespace corvane::script {
namespace {

// Keeps every compiled file of one game in a single LoadedFiles record and loads them in a fixed
// order: LoadConfiguration first, then LoadScriptFiles reads error texts, command definitions, the
// version file (which sizes the variable table), the script list (which sizes the program table),
// declarations, labels, and last the script that holds SYSTEM_START. Other scripts load on demand
// through LoadScript, which parses the image, resolves labels, compiles expressions and applies
// that script's local declarations. g_label_data and g_label_count mirror the label vector and are
// refreshed by ShowLabels after each label load and after a reset.
constexpr runtime::ErrorId kUnknownLabel = 108180;
constexpr runtime::ErrorId kVariableOutsideTable = 900070;
constexpr size_t kInitialTextCapacity = 4096;
constexpr std::string_view kSystemStartLabel = "SYSTEM_START";

struct LoadedFiles {
  GameConfig config;
  VersionInfo version;
  ScriptList scripts;
  std::vector<Declaration> declarations;
  LabelTable labels;
  ScrambleKey key = {};
  // By script number, script count + 1 entries; an entry exists once its load was asked for.
  std::vector<std::unique_ptr<ScriptProgram>> programs;
};

// A function-local static is built on first use, so it exists before any other file's start-up
// code calls in here.
LoadedFiles& Files() {
  static LoadedFiles files;
  return files;
}

// Reads a file through the game-file lookup and runs its parser; reports either failure.
template <typename Parse>
bool LoadSmallFile(std::string_view name, Parse parse) {
  std::vector<uint8_t> data;
  if (!resource::ReadGameFileOrReport(name, &data)) return false;
  FileCheck check = parse(data.data(), data.size());
  if (check.ok()) return true;
  // A read failure was already reported by ReadGameFileOrReport; parser failures split here: the
  // malformed-file id goes out with its detail text, any other id with the check's value as its
  // argument.
  if (check.error_id == kMalformedFileError) {
    ReportMalformedFile(name, check.detail);
  } else {
    runtime::ReportSystemError(check.error_id, true, {check.value});
  }
  return false;
}

bool LoadErrorTexts() {
  return LoadSmallFile(kErrorTextFile, [](const uint8_t* data, size_t size) {
    ErrorTextList texts;
    FileCheck check = ParseErrorTexts(data, size, &texts);
    // Texts are installed only after a successful parse, so a bad file leaves the previous texts
    // in place.
    if (check.ok()) runtime::SetErrorTexts(std::move(texts));
    return check;
  });
}

bool LoadVersion() {
  bool read = LoadSmallFile(kVersionFile, [](const uint8_t* data, size_t size) {
    return ParseVersion(data, size, &Files().version);
  });
  // The table gets highest_variable + 1 slots so numbers 0..highest_variable are valid, e.g. 1200
  // gives 1201; it is allocated only when the read worked, through the short-circuit.
  return read && vm::AllocateVariableTable(Files().version.highest_variable + 1);
}

bool LoadScriptList() {
  bool read = LoadSmallFile(kScriptListFile, [](const uint8_t* data, size_t size) {
    return ParseScriptList(data, size, &Files().scripts);
  });
  if (!read) return false;
  // Clearing before resizing drops every program loaded under an earlier list, so no entry
  // survives a reload.
  Files().programs.clear();
  Files().programs.resize(Files().scripts.names.size());
  return true;
}

bool LoadDeclarations() {
  return LoadSmallFile(kDeclarationFile, [](const uint8_t* data, size_t size) {
    return ParseDeclarations(data, size, &Files().declarations);
  });
}

void ShowLabels() {
  g_label_data = Files().labels.labels.data();
  g_label_count = static_cast<uint32_t>(Files().labels.labels.size());
}

bool LoadLabels() {
  const bool loaded = LoadSmallFile(kLabelFile, [](const uint8_t* data, size_t size) {
    // The label parser receives the current program table size, which is why labels load after the
    // script list.
    int32_t table_size = static_cast<int32_t>(Files().programs.size());
    return ParseLabels(data, size, table_size, &Files().labels);
  });
  // Runs even when loading failed, so the global mirror always matches whatever the table now
  // holds.
  ShowLabels();
  return loaded;
}

bool StartLabelScriptLoaded() {
  int32_t label = FindLabel(kSystemStartLabel);
  if (label < 0) {
    runtime::ReportSystemError(kUnknownLabel, true, {kSystemStartLabel});
    return false;
  }
  // FindLabel returned a valid index here, so the record is read without a further range check.
  return LoadScript(Files().labels.labels[static_cast<size_t>(label)].script);
}

bool Applies(const Declaration& d, int32_t selector) {
  // Selector -1 takes scopes 1 and 3; any other selector takes only scope 2 declarations whose
  // script equals it, e.g. selector 5 matches scope 2, script 5.
  if (selector == -1) return d.scope == 1 || d.scope == 3;
  return d.scope == 2 && d.script == selector;
}

bool Apply(const Declaration& d) {
  vm::InitialValue initial;
  initial.integer = d.integer;
  initial.real = d.real;
  // The evaluator writes into this fixed buffer; only type 3 declarations evaluate their text
  // expression.
  std::string text(kInitialTextCapacity, '\0');
  if (d.type == 3) {
    uint32_t length = vm::EvalTextIntArith(d.text_expression.data(),
                                           static_cast<uint32_t>(d.text_expression.size()),
                                           text.data(), static_cast<uint32_t>(text.size()));
    // The kept length is clamped to size - 1, so at most 4095 bytes survive even if the returned
    // length is larger.
    text.resize(std::min<size_t>(length, text.size() - 1));
    initial.text = text;
  }
  return vm::DeclareVariable(d.variable, static_cast<vm::VarType>(d.type), d.dims, d.dim_count,
                             initial, d.var_class);
}

// ASCII letters compare without case; two-byte characters compare exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Folding ASCII never changes a byte count and two-byte characters compare exactly, so names of
  // different byte length never match.
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size();) {
    // Character lengths are taken from a only, and b is compared at the same offsets.
    size_t len = CharLengthAt(a, i);
    if (len == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (lower(a[i]) != lower(b[i])) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

const GameConfig& Config() {
  return Files().config;
}

int LoadConfiguration() {
  platform::Size desktop = platform::Get().DesktopSize();
  // The desktop size goes to the parser so that a 0 x 0 screen can take it.
  bool read = LoadSmallFile(kConfigurationFile, [&](const uint8_t* data, size_t size) {
    return ParseConfiguration(data, size, desktop.width, desktop.height, &Files().config);
  });
  if (!read) return -1;
  runtime::SetDeveloperMode(Files().config.developer_mode);
  return 0;
}

int LoadScriptFiles() {
  // The key is set first because the last step, loading the start script, unscrambles with it.
  Files().key = ScrambleKeyFor(GetBuildWords().title_word);
  if (!LoadErrorTexts()) return -1;
  if (LoadCommandDefinitions() != 0) return -1;
  if (!LoadVersion() || !LoadScriptList() || !LoadDeclarations()) return -1;
  // Globals are declared before the start script loads, so they exist when LoadScript applies that
  // script's local declarations.
  if (ApplyDeclarations(-1) != 0) return -1;
  if (!LoadLabels() || !StartLabelScriptLoaded()) return -1;
  return 0;
}

int32_t ScriptCount() {
  return Files().scripts.count;
}

std::string_view ScriptName(int32_t number) {
  const auto& names = Files().scripts.names;
  if (number < 0 || static_cast<size_t>(number) >= names.size()) return {};
  return names[static_cast<size_t>(number)];
}

int32_t ScriptValue(int32_t position) {
  const auto& values = Files().scripts.values;
  if (position < 0 || static_cast<size_t>(position) >= values.size()) return 0;
  return values[static_cast<size_t>(position)];
}

int32_t FindScriptByName(std::string_view name) {
  const auto& names = Files().scripts.names;
  for (size_t n = 0; n < names.size(); ++n) {
    // Empty names are skipped; the lowest matching number wins.
    if (!names[n].empty() && SameNameIgnoringCase(names[n], name)) return static_cast<int32_t>(n);
  }
  return -1;
}

uint32_t BuildValue() {
  return Files().version.build_value;
}

const LabelRecord* g_label_data = nullptr;
uint32_t g_label_count = 0;

int32_t FindLabel(std::string_view name) {
  return FindLabelIn(Files().labels, name);
}

const LabelRecord* Label(int32_t index) {
  const auto& labels = Files().labels.labels;
  if (index < 0 || static_cast<size_t>(index) >= labels.size()) return nullptr;
  return &labels[static_cast<size_t>(index)];
}

int32_t LabelCount() {
  return static_cast<int32_t>(Files().labels.labels.size());
}

bool LoadScript(int32_t number) {
  auto& programs = Files().programs;
  // The name is built before the range check so the 104060 report can name the file even for an
  // out-of-range number.
  std::string name = ScriptFileName(number);
  if (number < 0 || static_cast<size_t>(number) >= programs.size()) {
    runtime::ReportSystemError(104060, true, {name});
    return false;
  }
  auto& entry = programs[static_cast<size_t>(number)];
  // A second call returns true without reading the file or applying local declarations again.
  if (entry && entry->loaded) return true;
  // The entry exists before the file is read; it stays unloaded when reading fails.
  if (!entry) entry = std::make_unique<ScriptProgram>();
  std::vector<uint8_t> image;
  if (!resource::ReadGameFileOrReport(name, &image)) return false;
  FileCheck check = ParseScriptProgram(std::move(image), Files().key, entry.get());
  if (!check.ok()) {
    *entry = ScriptProgram();
    ReportMalformedFile(name, check.detail);
    return false;
  }
  // Resolving labels and initialising the script's variables evaluate expressions; an error
  // they report (an unknown opcode, say) stops the run, and the load fails with it.
  const bool quit_before = runtime::QuitFlag();
  ResolveConstantLabels(entry.get(), FindLabel);
  vm::CompileScriptExpressions(entry.get());
  // Set before the declarations run, so a declaration error still leaves the program loaded and
  // later calls return true.
  entry->loaded = true;
  if (ApplyDeclarations(number) != 0) return false;
  return quit_before || !runtime::QuitFlag();
}

ScriptProgram* Program(int32_t number) {
  auto& programs = Files().programs;
  if (number < 0 || static_cast<size_t>(number) >= programs.size()) return nullptr;
  ScriptProgram* program = programs[static_cast<size_t>(number)].get();
  // An entry that exists but failed to load reads as absent.
  return program && program->loaded ? program : nullptr;
}

int ApplyDeclarations(int32_t selector) {
  // The first declaration outside the table stops the loop; those before it, in file order, stay
  // applied.
  const int32_t table_size = Files().version.highest_variable + 1;
  for (const Declaration& d : Files().declarations) {
    if (!Applies(d, selector)) continue;
    if (d.variable >= table_size) {
      runtime::ReportSystemError(kVariableOutsideTable, true, {int32_t(d.variable)});
      return -1;
    }
    if (!Apply(d)) return -1;
  }
  return 0;
}

const std::vector<Declaration>& Declarations() {
  return Files().declarations;
}

bool ApplyDeclaration(const Declaration& declaration) {
  // Same bound as ApplyDeclarations: with highest_variable 1200, variable 1201 is rejected.
  if (declaration.variable >= Files().version.highest_variable + 1) {
    runtime::ReportSystemError(kVariableOutsideTable, true, {int32_t(declaration.variable)});
    return false;
  }
  return Apply(declaration);
}

void ResetScriptFiles() {
  // Assigning a fresh record destroys every program; ShowLabels then sets the label count to 0, so
  // LoadedLabel returns nullptr.
  Files() = LoadedFiles();
  ShowLabels();
  ResetCommandDefinitions();
}

}  // namespace corvane::script
