// Runs of short scripts for the variable utility commands: the shared end-to-end runner's steps
// with a chosen wall clock (which seeds the random generator) and the dialogs shown, and the
// variables looked up by their names.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/encoding.h"

namespace corvane::varutil_test {

struct UtilityRun {
  bool assembled = false;
  std::string assembler_error;
  nlohmann::json variables;  // by name
  int error_id = 0;
  std::string error_text;
  std::vector<std::string> dialogs;  // "caption\ntext", UTF-8

  const nlohmann::json& operator[](const std::string& name) const { return variables[name]; }
};

// The headless clock's wall-clock time at start-up; the random generator is seeded with its low
// 32 bits.
constexpr uint64_t kDefaultWallClockMs = 1700000000000ull;

// Assembles `globals` followed by "*SYSTEM_START", `body` and "EXIT" into a fresh game folder
// named after the running test; "" with the assembler's messages in *error when it fails.
inline std::string AssembleScript(const std::string& globals, const std::string& body,
                                  std::string* error) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  const std::string source = globals + "*SYSTEM_START\n" + body + "\nEXIT\n";
  return testing::AssembleProject(source, dir, error) ? dir : std::string();
}

// Runs an assembled game folder headless.
inline UtilityRun RunGameFolder(const std::string& dir,
                                uint64_t wall_clock_ms = kDefaultWallClockMs, int64_t frames = 60) {
  UtilityRun run;
  run.assembled = true;
  e2e::ResetEngineState();
  nlohmann::json dump;
  {
    platform::HeadlessPlatform::Settings settings;
    settings.wall_clock_epoch_ms = wall_clock_ms;
    corvane::testing::QuietHeadless headless(settings);
    engine::RunOptions options;
    options.game_folder = dir;
    options.take_instance_locks = false;
    options.max_frames = frames;
    engine::RunProgram(headless, options);
    dump = nlohmann::json::parse(vm::VariableDumpJson());
    for (const std::string& dialog : headless.dialogs()) {
      run.dialogs.push_back(platform::Cp932ToUtf8Lossy(dialog));
    }
  }
  e2e::ResetEngineState();

  if (!dump["error"].is_null()) {
    run.error_id = dump["error"]["id"].get<int>();
    run.error_text = dump["error"]["text"].get<std::string>();
  }
  std::ifstream names_file(dir + "/qvbin/qvv_names.json");
  const nlohmann::json names = nlohmann::json::parse(names_file, nullptr, false);
  for (const auto& [number, value] : dump["variables"].items()) {
    const bool named = names.is_object() && names.contains(number);
    run.variables[named ? names[number]["name"].get<std::string>() : number] = value;
  }
  return run;
}

inline UtilityRun RunScript(const std::string& globals, const std::string& body,
                            uint64_t wall_clock_ms = kDefaultWallClockMs) {
  UtilityRun run;
  const std::string dir = AssembleScript(globals, body, &run.assembler_error);
  if (dir.empty()) return run;
  return RunGameFolder(dir, wall_clock_ms);
}

}  // namespace corvane::varutil_test
