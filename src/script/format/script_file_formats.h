// Parsers of the compiled files, callable on a byte buffer without any file lookup (the loaders,
// the tests and the fuzz targets share them). Every parser checks each count, size and offset
// against the buffer instead of trusting the compiler; the first fault ends the parse with a
// FileCheck that says what is wrong.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/format/malformed_file.h"

namespace corvane::script {

// The file names as looked up.
inline constexpr std::string_view kConfigurationFile = "qvbin\\qvcfg.qbn";
inline constexpr std::string_view kErrorTextFile = "qvbin\\qve.qbn";
inline constexpr std::string_view kVersionFile = "qvbin\\qvt.qbn";
inline constexpr std::string_view kScriptListFile = "qvbin\\qvt_list.qbn";
inline constexpr std::string_view kDeclarationFile = "qvbin\\qvv.qbn";
inline constexpr std::string_view kLabelFile = "qvbin\\qvl.qbn";
std::string ScriptFileName(int32_t number);  // "qvbin\qvtNNNNN.qbn"

// The outcome of a parse: error_id 0 when the file is good; kMalformedFileError with a detail
// when its structure does not hold together; otherwise an id of a format check (901000, 901020,
// 901030, 105000) with the value at fault.
struct FileCheck {
  runtime::ErrorId error_id = 0;
  std::string detail;
  int64_t value = 0;
  bool ok() const { return error_id == 0; }

  static FileCheck Malformed(std::string detail) {
    return {kMalformedFileError, std::move(detail), 0};
  }
  static FileCheck Failed(runtime::ErrorId id, int64_t value = 0) { return {id, {}, value}; }
};

// --- qvcfg.qbn ---------------------------------------------------------------------------------
inline constexpr int kMaxTitleLength = 128;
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
// The desktop size stands in for a 0 x 0 screen.
FileCheck ParseConfiguration(const uint8_t* data, size_t size, int32_t desktop_width,
                             int32_t desktop_height, GameConfig* out);

// --- qve.qbn -----------------------------------------------------------------------------------
using ErrorTextList = std::vector<std::pair<runtime::ErrorId, std::string>>;
FileCheck ParseErrorTexts(const uint8_t* data, size_t size, ErrorTextList* out);

// --- qvt.qbn -----------------------------------------------------------------------------------
inline constexpr uint32_t kScriptFormatVersion = 555;
// Variable numbers are 16-bit wherever scripts name them, so no table needs more records.
inline constexpr int32_t kMaxHighestVariable = 65535;
struct VersionInfo {
  uint32_t version = 0;
  int32_t highest_variable = 0;  // the variable table gets this + 1 records
  uint32_t build_value = 0;
};
FileCheck ParseVersion(const uint8_t* data, size_t size, VersionInfo* out);

// --- qvt_list.qbn ------------------------------------------------------------------------------
struct ScriptList {
  int32_t count = 0;
  // By script number, 0..count: numbers run up to the count itself, so the tables that script
  // numbers index get count + 1 entries.
  std::vector<std::string> names;
  std::vector<int32_t> values;  // by entry position, count entries
};
FileCheck ParseScriptList(const uint8_t* data, size_t size, ScriptList* out);

// --- qvv.qbn -----------------------------------------------------------------------------------
inline constexpr int kMaxDeclaredDimensions = 8;
struct Declaration {
  uint8_t scope = 0;  // 1 global, 2 script-local, 3 global
  uint8_t var_class = 0;
  uint16_t script = 0;
  uint16_t variable = 0;
  uint8_t type = 0;  // 1 integer, 2 real, 3 string
  uint8_t dim_count = 0;
  int32_t dims[kMaxDeclaredDimensions] = {};
  int64_t integer = 0;
  double real = 0;
  std::vector<uint8_t> text_expression;  // type 3: expression bytes, evaluated when applied
};
FileCheck ParseDeclarations(const uint8_t* data, size_t size, std::vector<Declaration>* out);

// --- qvl.qbn -----------------------------------------------------------------------------------
struct LabelRecord {
  std::string name;
  uint32_t hash = 0;
  int32_t instruction = 0;
  uint16_t script = 0;
  uint8_t block_depth = 0;
  uint8_t loop_depth = 0;
};
struct LabelTable {
  std::vector<LabelRecord> labels;
  std::array<int32_t, 256> bucket_start = {};
};
// script_table_size: labels must name a script below it (negative: not checked).
FileCheck ParseLabels(const uint8_t* data, size_t size, int32_t script_table_size, LabelTable* out);
// The bucket search: start at the bucket of the hash's top byte, scan to the end of the table.
int32_t FindLabelIn(const LabelTable& table, std::string_view name);

// --- qvtNNNNN.qbn ------------------------------------------------------------------------------
using ScrambleKey = std::array<uint8_t, 4>;
// The CRC-32 of the title word, most significant byte first.
ScrambleKey ScrambleKeyFor(std::string_view title_word);
// XORs byte j with key[j mod 4]; scrambling and unscrambling are the same operation.
void ApplyScrambleKey(uint8_t* data, size_t size, const ScrambleKey& key);

}  // namespace corvane::script
