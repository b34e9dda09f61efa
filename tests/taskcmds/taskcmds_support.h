// Runs games of several scripts the way e2e/ runs one: assembled at test time, run headless in
// this process, the result read from the variable dump.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace corvane::taskcmds {

using e2e::GameRun;
using Scripts = std::vector<std::pair<std::string, std::string>>;

inline GameRun RunScripts(const Scripts& scripts, int64_t max_frames = 600) {
  GameRun run;
  const std::string dir = e2e::FreshGameDirForThisTest();
  run.assembled = testing::AssembleScripts(scripts, "", dir, &run.assembler_error);
  if (!run.assembled) return run;
  return e2e::RunGameFolder(dir, max_frames);
}

// One script, "main.qvs".
inline GameRun RunMain(const std::string& source, int64_t max_frames = 600) {
  return RunScripts({{"main.qvs", source}}, max_frames);
}

}  // namespace corvane::taskcmds
