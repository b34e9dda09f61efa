/*
 * Builds, once, the table of system variables the assembler declares: a hand-written list of
 * numbered entries followed by generated key and joystick tables. Both parts go into one static
 * vector of VariableInfo, which SystemVariables returns by reference in the same order every time.
 * Numbers 0–15, 48–70, 103–146 and 147–547 are declared, while 16–47 and 71–102 are not.
 */
#include "asm/system_variables.h"

#include <string>

namespace corvane::assembler {
namespace {

constexpr ValueType kInt = ValueType::kInteger;
constexpr ValueType kReal = ValueType::kReal;
constexpr ValueType kStr = ValueType::kString;

// Parameters and results are numbered from 1; element 0 is a spare slot (or "any given").
constexpr uint32_t kCallSlots = 17;
// Named keys and joysticks.
constexpr uint32_t kJoysticks = 16;
// Thirty-two buttons for each of the 16 joysticks gives 512 elements.
constexpr uint32_t kJoystickButtons = 32 * kJoysticks;
constexpr uint32_t kKeyTableSize = 1056;

struct Named {
  int number;
  const char* name;
  ValueType type;
  std::vector<uint32_t> dimensions;
};

// A function-local static, so the vector is built on the first call and then shared.
const std::vector<Named>& NamedTable() {
  static const std::vector<Named> table = {
      {0, "sys_time", kInt, {16}},
      {1, "sys_clock", kInt, {5}},
      {2, "sys_os_version", kInt, {}},
      {3, "sys_directx_version", kInt, {}},
      {4, "sys_sound_on", kInt, {}},
      {5, "sys_memory_total", kInt, {}},
      {6, "sys_memory_load", kInt, {}},
      {7, "sys_memory_free", kInt, {}},
      {8, "", kInt, {}},
      {9, "sys_folder_readonly", kInt, {}},
      {10, "sys_pi", kReal, {}},
      {11, "sys_developer_mode", kInt, {}},
      {12, "sys_args", kStr, {9}},
      {13, "sys_arg_count", kInt, {}},
      {14, "sys_file_list", kStr, {1024}},
      {15, "sys_file_count", kInt, {}},
      {48, "sys_loop_pass", kInt, {}},
      {49, "", kInt, {}},
      // Indirect access: the first index is a reference (`name or #name).
      {50, "sys_ref_int", kInt, {1}},
      {51, "sys_ref_real", kReal, {1}},
      {52, "sys_ref_str", kStr, {1}},
      {53, "param_int", kInt, {kCallSlots}},
      {54, "param_real", kReal, {kCallSlots}},
      {55, "param_str", kStr, {kCallSlots}},
      {56, "param_given", kInt, {kCallSlots}},
      {57, "param_int_given", kInt, {kCallSlots}},
      {58, "param_real_given", kInt, {kCallSlots}},
      {59, "param_str_given", kInt, {kCallSlots}},
      {60, "result_int", kInt, {kCallSlots}},
      {61, "result_real", kReal, {kCallSlots}},
      {62, "result_str", kStr, {kCallSlots}},
      {63, "result_given", kInt, {kCallSlots}},
      {64, "result_int_given", kInt, {kCallSlots}},
      {65, "result_real_given", kInt, {kCallSlots}},
      {66, "result_str_given", kInt, {kCallSlots}},
      {67, "task_int", kInt, {kCallSlots}},
      {68, "task_real", kReal, {kCallSlots}},
      {69, "task_str", kStr, {kCallSlots}},
      {70, "sys_ref_type", kInt, {1}},
      {103, "sys_program_folder", kStr, {}},
      {104, "sys_base_folder", kStr, {}},
      {105, "sys_save_folder", kStr, {}},
      {106, "sys_appdata_folder", kStr, {}},
      {107, "sys_documents_folder", kStr, {}},
      {108, "sys_version", kInt, {}},
      {109, "sys_frame", kInt, {}},
      {110, "sys_pass", kInt, {}},
      {111, "sys_game_clock", kInt, {}},
      {112, "sys_save_folder_mode", kInt, {}},
      {113, "sys_gpu", kInt, {}},
      {114, "sys_color_depth", kInt, {}},
      {115, "sys_display_width", kInt, {}},
      {116, "sys_display_height", kInt, {}},
      {117, "sys_maximize_request", kInt, {}},
      {118, "sys_minimize_request", kInt, {}},
      {119, "sys_close_request", kInt, {}},
      {120, "sys_doubleclick_request", kInt, {}},
      {121, "sys_settings_option", kInt, {}},
      {122, "sys_message", kStr, {}},
      {123, "sys_message_kinds", kStr, {}},
      {124, "sys_build", kInt, {}},
      {125, "sys_task_name", kStr, {}},
      {126, "sys_top_task_count", kInt, {}},
      {127, "sys_char", kStr, {1024}},
      {128, "sys_layer_path", kStr, {}},
      {129, "sys_sound_folder", kStr, {}},
      {130, "sys_task_path", kStr, {}},
      {131, "sys_menu_folder", kStr, {}},
      {132, "sys_menu_command", kInt, {}},
      {133, "sys_mouse_x", kInt, {}},
      {134, "", kInt, {}},
      {135, "sys_mouse_x1", kInt, {}},
      {136, "sys_mouse_x2", kInt, {}},
      {137, "sys_mouse_x3", kInt, {}},
      {138, "sys_mouse_y", kInt, {}},
      {139, "", kInt, {}},
      {140, "sys_mouse_y1", kInt, {}},
      {141, "sys_mouse_y2", kInt, {}},
      {142, "sys_mouse_y3", kInt, {}},
      {143, "", kInt, {}},
      {144, "sys_key_counter", kInt, {kKeyTableSize}},
      {145, "sys_last_key", kInt, {}},
      {146, "sys_last_button", kInt, {}},
  };
  return table;
}

// Numbers 147..547: per named key and per joystick, three tables (counter, press count,
// key-table index) of 129 named keys, 4 joystick directions and the joystick buttons.
void AddKeyTables(std::vector<VariableInfo>* out) {
  // Traced: block 147 holds keys 147–275, directions 276–279 and buttons 280. Block 281 holds keys
  // 281–409, directions 410–413 and buttons 414. Block 415 has only 128 keys (415–542), directions
  // 543–546 and buttons 547. This makes 147–547 contiguous.
  for (int base : {147, 281, 415}) {
    int named_keys = base == 415 ? 128 : 129;
    for (int k = 0; k < named_keys; ++k) out->push_back({"", uint16_t(base + k), kInt, {}});
    int joystick = base + named_keys;
    // Each direction variable is an array indexed by joystick, with 16 elements. The buttons
    // variable that follows has 512 elements.
    for (int d = 0; d < 4; ++d) out->push_back({"", uint16_t(joystick + d), kInt, {kJoysticks}});
    out->push_back({"", uint16_t(joystick + 4), kInt, {kJoystickButtons}});
  }
}

}  // namespace

const std::vector<VariableInfo>& SystemVariables() {
  // The lambda runs once on the first call; C++ guarantees a single initialization even when first
  // calls race.
  static const std::vector<VariableInfo> table = [] {
    std::vector<VariableInfo> out;
    for (const Named& n : NamedTable()) {
      // Entries are copied in table order; numbers 8, 49, 134, 139 and 143 carry an empty name.
      out.push_back({n.name, uint16_t(n.number), n.type, n.dimensions});
    }
    AddKeyTables(&out);
    return out;
  }();
  return table;
}

}  // namespace corvane::assembler
