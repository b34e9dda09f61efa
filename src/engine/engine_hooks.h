// What start-up, the frame step and shutdown call in the other subsystems, as one table of
// function pointers. The program uses DefaultEngineHooks(); tests put fakes in their place to
// watch the order of the calls or to run frames without a game.
#pragma once
#include <string>

namespace corvane::script {
struct GameConfig;
}

namespace corvane::engine {

struct EngineHooks {
  void (*set_game_folder)(const std::string& utf8_folder);
  int (*load_build_words)();    // the per-game words that build the unscrambling key; 0 or -1
  int (*load_configuration)();  // 0 or -1
  const script::GameConfig& (*config)();
  int (*create_task_tree)();   // 0 or -1
  int (*load_script_files)();  // 0 or -1
  int (*start_system_task)();  // 0 or -1
  bool (*run_frame_passes)();  // true when the program is to quit
  void (*destroy_task_tree)();
  int (*detect_embedded_pack)();  // 0, or -1 when start-up must stop (the reason was shown)
  bool (*has_embedded_pack)();
  int (*load_pack_index)();  // discovers and indexes the packs, decides pack mode; 0 or -1
  // Passes the configuration's loose-first switches and extension orders to the file finder.
  void (*apply_lookup_settings)(const script::GameConfig& config);
};

const EngineHooks& DefaultEngineHooks();

}  // namespace corvane::engine
