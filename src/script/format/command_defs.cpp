/*
 * Parses the command definition file image into a CommandDefinitionSet and installs it in one
 * process-wide set, then answers the name, value-kind, check-code, errno-text and named-key
 * lookups from it and performs the argument range checks. The file is read in a fixed order: a
 * 16-byte header holding the command count, one entry per command, 37 errno texts, then a 256-byte
 * key table. Every name and text is a string_view into the image stored inside the set, so a view
 * stays valid only until the set is replaced or reset. Each lookup returns an empty or zero value
 * for an out-of-range index or when nothing is installed.
 */
#include "script/format/command_defs.h"

#include <algorithm>
#include <utility>

#include "base/bytes.h"
#include "resource/game_files.h"
#include "script/format/malformed_file.h"

namespace corvane::script {
namespace {

// A function-local static, created on first use. Install and Reset replace it wholesale, which
// invalidates every view and pointer taken from the previous set.
CommandDefinitionSet& Installed() {
  static CommandDefinitionSet set;
  return set;
}

// Command n lives at index n of the vector, so a number at or beyond the parsed count yields null
// rather than an entry.
const CommandDefinition* FindCommand(int command) {
  const auto& commands = Installed().commands;
  if (command < 0 || static_cast<size_t>(command) >= commands.size()) return nullptr;
  return &commands[static_cast<size_t>(command)];
}

// Always returns false so that callers can write `return Fail(...)`. A null error pointer simply
// drops the message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// One command entry: its name, the argument count byte and that many argument definitions.
bool ParseCommand(ByteReader& reader, uint32_t number, CommandDefinition* command,
                  std::string* error) {
  // Builds the message prefix lazily, so no string is made unless an error occurs.
  auto where = [number] { return "command " + std::to_string(number); };
  command->name = reader.CString();
  uint8_t arg_count = reader.U8();
  if (!reader.ok()) return Fail(error, where() + ": the entry runs past the end of the file");
  // The count is one byte, so a command has at most 255 arguments; argument ids are their
  // positions 0..count-1.
  command->arg_names.reserve(arg_count);
  for (int id = 0; id < arg_count; ++id) {
    std::string_view name = reader.CString();
    uint8_t kind = reader.U8();
    uint8_t check = reader.U8();
    // An argument is appended only after all three of its fields have been read.
    if (!reader.ok()) {
      return Fail(error, where() + ", argument " + std::to_string(id) +
                             ": the definition runs past the end of the file");
    }
    command->arg_names.push_back(name);
    command->value_kinds.push_back(kind);
    command->check_codes.push_back(check);
  }
  return true;
}

// The unsigned distance of the low 32 bits from the minimum, against the width of the range:
// one comparison rejects values below the minimum and above the maximum.
bool LowInRange(int64_t value, int64_t min, int64_t max) {
  // With min 1 and max 1024, value 0 gives 0 - 1 = 4294967295, which is above 1023, so it fails.
  // Value 1024 gives 1023, which passes. Value 4294967297 has low bits 1 and so passes.
  uint32_t low = static_cast<uint32_t>(value);
  return low - static_cast<uint32_t>(min) <= static_cast<uint32_t>(max - min);
}

struct Range {
  int32_t min;
  int32_t max;
};

// Codes 3..23: fixed ranges on the low 32 bits.
constexpr Range kLowRanges[] = {
    {0, 1},      {0, 2},    {0, 3},    {1, 3},    {0, 4},    {0, 8},     {1, 8},
    {0, 15},     {0, 18},   {0, 256},  {1, 256},  {0, 512},  {0, 1024},  {1, 1024},
    {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
};
// 21 entries, one for each code from 3 to 23.
static_assert(sizeof(kLowRanges) / sizeof(kLowRanges[0]) == 21);

constexpr int32_t kOutOfRange = 101000;
constexpr int32_t kBelowMinimum = 101010;
constexpr int32_t kNotColourOrMinusOne = 101020;
constexpr int32_t kNotColour = 101030;
constexpr int32_t kAboveThree = 101210;
constexpr int32_t kNegative = 101220;

}  // namespace

// out is cleared first. On failure it keeps the commands parsed before the error, and nothing is
// installed.
bool ParseCommandDefinitions(std::vector<uint8_t> image, CommandDefinitionSet* out,
                             std::string* error) {
  *out = CommandDefinitionSet();
  // The image is moved in before the reader is created, so every view points into out->image.
  // Moving the set later moves the vector's buffer, so those views keep pointing at the same
  // bytes.
  out->image = std::move(image);
  ByteReader reader(out->image.data(), out->image.size());
  // Header: 8 skipped bytes, the uint32 count, then 4 more skipped bytes, 16 bytes in all.
  reader.Skip(8);
  uint32_t count = reader.U32();
  reader.Skip(4);
  if (!reader.ok()) return Fail(error, "the file is shorter than its 16-byte header");
  // The count is checked before the resize, so an oversized count is rejected without allocating
  // for it.
  if (count > kMaxCommandCount) {
    return Fail(error, "the file defines " + std::to_string(count) + " commands; at most " +
                           std::to_string(kMaxCommandCount) + " exist");
  }
  out->commands.resize(count);
  for (uint32_t n = 0; n < count; ++n) {
    if (!ParseCommand(reader, n, &out->commands[n], error)) return false;
  }
  // The 37 texts follow directly after the last command entry.
  out->errno_texts.reserve(kErrnoTextCount);
  for (int e = 0; e < kErrnoTextCount; ++e) {
    std::string_view text = reader.CString();
    if (!reader.ok()) {
      return Fail(error, "errno text " + std::to_string(e) + " runs past the end of the file");
    }
    out->errno_texts.push_back(text);
  }
  // A null result means fewer than 256 bytes remain.
  const uint8_t* keys = reader.Bytes(kNamedKeyCount);
  if (!keys) return Fail(error, "the named-key table runs past the end of the file");
  std::copy(keys, keys + kNamedKeyCount, out->named_keys);
  return true;
}

int LoadCommandDefinitions() {
  std::vector<uint8_t> image;
  // On a failed read the lookup has already reported the error, so this function only returns -1.
  if (!resource::ReadGameFileOrReport(kCommandDefinitionFile, &image)) return -1;
  CommandDefinitionSet set;
  std::string error;
  if (!ParseCommandDefinitions(std::move(image), &set, &error)) {
    ReportMalformedFile(kCommandDefinitionFile, error);
    return -1;
  }
  InstallCommandDefinitions(std::move(set));
  return 0;
}

void InstallCommandDefinitions(CommandDefinitionSet set) {
  Installed() = std::move(set);
}

void ResetCommandDefinitions() {
  Installed() = CommandDefinitionSet();
}

// The returned view points into the installed image.
std::string_view CommandName(int command) {
  const CommandDefinition* c = FindCommand(command);
  return c ? c->name : std::string_view();
}

std::string_view ArgumentName(int command, int arg_id) {
  const CommandDefinition* c = FindCommand(command);
  if (!c || arg_id < 0 || static_cast<size_t>(arg_id) >= c->arg_names.size()) return {};
  return c->arg_names[static_cast<size_t>(arg_id)];
}

uint8_t ArgumentValueKind(int command, int arg_id) {
  const CommandDefinition* c = FindCommand(command);
  if (!c || arg_id < 0 || static_cast<size_t>(arg_id) >= c->value_kinds.size()) {
    return kValueKindNone;
  }
  return c->value_kinds[static_cast<size_t>(arg_id)];
}

uint8_t ArgumentCheckCode(int command, int arg_id) {
  const CommandDefinition* c = FindCommand(command);
  if (!c || arg_id < 0 || static_cast<size_t>(arg_id) >= c->check_codes.size()) return 0;
  return c->check_codes[static_cast<size_t>(arg_id)];
}

std::string_view ErrnoText(int errno_value) {
  const auto& texts = Installed().errno_texts;
  if (errno_value < 0 || static_cast<size_t>(errno_value) >= texts.size()) return {};
  return texts[static_cast<size_t>(errno_value)];
}

uint8_t NamedKeySlot(int system_variable) {
  // Variable 147 maps to slot 0 and 402 to slot 255. A number outside that range returns 0, the
  // same as a slot whose stored byte is 0.
  int k = system_variable - kFirstNamedKeyVariable;
  if (k < 0 || k >= kNamedKeyCount) return 0;
  return Installed().named_keys[k];
}

RangeCheck CheckArgumentRange(uint8_t check_code, int64_t value, int32_t screen_width,
                              int32_t screen_height) {
  // Failure reports the bounds passed in, so 101000 messages name exactly the range that was
  // tested.
  auto low_range = [&](int64_t min, int64_t max) {
    return LowInRange(value, min, max) ? RangeCheck{} : RangeCheck{kOutOfRange, min, max};
  };
  switch (check_code) {
    case 0:
      return {};
    // Codes 1 and 2 compare the full 64-bit value and carry only a minimum.
    case 1:
      return value >= 0 ? RangeCheck{} : RangeCheck{kBelowMinimum, 0, 0};
    case 2:
      return value >= 1 ? RangeCheck{} : RangeCheck{kBelowMinimum, 1, 0};
    // -1 has low bits 0xFFFFFFFF, which plus 1 wraps to 0 and passes. 0xFFFFFF becomes 0x1000000
    // and passes; 0x1000000 becomes 0x1000001 and fails.
    case 24:  // a colour or -1: low + 1 wraps -1 to 0
      return static_cast<uint32_t>(static_cast<uint32_t>(value) + 1u) <= 0x1000000u
                 ? RangeCheck{}
                 : RangeCheck{kNotColourOrMinusOne, -1, 0xFFFFFF};
    case 25:
      return static_cast<uint32_t>(value) <= 0xFFFFFFu ? RangeCheck{}
                                                       : RangeCheck{kNotColour, 0, 0xFFFFFF};
    // Codes 26 and 27 allow 0 through one less than the given screen size, e.g. 0..639 for a width
    // of 640.
    case 26:
      return low_range(0, int64_t(screen_width) - 1);
    case 27:
      return low_range(0, int64_t(screen_height) - 1);
    case 28:
      if (value < 0) return {kNegative, 0, 3};
      if (value >= 4) return {kAboveThree, 0, 3};
      return {};
    default:
      // Any code above 28 falls through here and passes without a check.
      if (check_code >= 3 && check_code <= 23) {
        const Range& r = kLowRanges[check_code - 3];
        return low_range(r.min, r.max);
      }
      return {};
  }
}

int32_t CheckArgumentValue(uint8_t check_code, int64_t value, int32_t screen_width,
                           int32_t screen_height, int64_t* min_out, int64_t* max_out) {
  // Thin wrapper over CheckArgumentRange for callers that want the error id, with null
  // out-pointers skipping the bounds.
  RangeCheck check = CheckArgumentRange(check_code, value, screen_width, screen_height);
  if (min_out) *min_out = check.min;
  if (max_out) *max_out = check.max;
  return check.error_id;
}

}  // namespace corvane::script
