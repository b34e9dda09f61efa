// The layout of qvbin\qvcfg.qbn, the game configuration, shared by the runtime's reader and
// the assembler's writer. All integers little-endian:
//
//   offset  size  field
//        0    16  not used (zeros)
//       16     4  screen width  \ the logical size of the main window;
//       20     4  screen height / 0 and 0 take the desktop's size
//       24     4  show the window after the first frame (0/1)
//       28     8  image extension order (one code a byte, 0 ends)
//       36     4  sound extension order
//       40     4  game thread (0/1; anything else is refused)
//       44     4  developer mode (0/1)
//       48     4  sound switch
//       52     4  resizable frame
//       56     4  window style
//       60     4  not used
//       64     4  loose files before packs in developer mode (0/1)
//       68     4  loose files before packs in a packed game (0/1)
//       72     4  not used
//       76     2  title length N
//       78     N  title (code page 932)
//
// Flags are written as 32-bit values; the reader looks at their first byte only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::script {

struct ConfigurationRecord {
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  uint8_t show_window_after_first_frame = 0;
  uint8_t image_extension_order[8] = {};
  uint8_t sound_extension_order[4] = {};
  int32_t game_thread = 0;
  uint8_t developer_mode = 0;
  uint8_t sound_switch = 0;
  uint8_t resizable_frame = 0;
  uint8_t window_style = 0;
  uint8_t loose_first_development = 0;
  uint8_t loose_first_packed = 0;
  std::string title;
};

inline constexpr size_t kConfigurationTitleOffset = 78;

std::vector<uint8_t> WriteConfigurationRecord(const ConfigurationRecord& record);

// False with what is wrong (a file shorter than its header, a title running past its end).
bool ReadConfigurationRecord(const uint8_t* data, size_t size, ConfigurationRecord* out,
                             std::string* detail);

}  // namespace corvane::script
