// The project file of a game's sources (project.qvp): the title, screen size, configuration
// switches and extension orders, written as "key = value" lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::assembler {

inline constexpr const char* kDefaultTitleWord = "dunmarsh";

struct ProjectSettings {
  std::string title = "Corvane";  // UTF-8; written as code page 932
  int32_t screen_width = 640;
  int32_t screen_height = 480;
  bool show_window_after_first_frame = true;
  // Codes: image 1 png, 2 bmp, 3 jpg, 4 gif, 5 psb, 6 webp; sound 1 ogg, 2 wav; 0 skips.
  uint8_t image_extension_order[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  uint8_t sound_extension_order[4] = {1, 2, 0, 0};
  bool game_thread = false;
  bool developer_mode = false;
  uint8_t sound = 1;
  uint8_t resizable_frame = 0;
  uint8_t window_style = 0;
  bool loose_first_development = true;
  bool loose_first_packed = false;
  uint32_t build_value = 0;
  // The word the scripts are scrambled with (the runtime reads it from corvane.ini).
  std::string title_word = kDefaultTitleWord;
  // Script files in script-number order; empty: every .qvs file of the folder, sorted by name.
  std::vector<std::string> scripts;
};

// Applies the settings of a project file on top of *settings. On an unknown key or a bad value
// returns false with "<file_name>:<line>: <message>".
bool ParseProjectFile(std::string_view text, std::string_view file_name, ProjectSettings* settings,
                      std::string* error);

}  // namespace corvane::assembler
