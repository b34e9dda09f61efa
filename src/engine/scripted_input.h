// Scripted input for headless runs: a text file of input events, one a line, each tagged with
// the frame (counted from 0) before whose input snapshot it reaches the engine.
//
//   F key down|up VK            virtual-key code, decimal or 0x hex
//   F mouse move X Y            design coordinates of window 0
//   F mouse down|up left|right|middle
//   F mouse wheel STEPS         positive away from the player
//   F pad N button B down|up    controller N (0..15), button B (0..31)
//   F pad N axis A VALUE        axis A (0 x, 1 y), VALUE -32768..32767
//   F focus out|in              window 0 loses or regains the focus
//   F close                     the player closes window 0
//
// "#" starts a comment; blank lines are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvane::engine {

struct ScriptedEvent {
  int64_t frame = 0;
  platform::Event event;
  bool design_position = false;  // x, y are design coordinates to map to the client area
};

// Parses the whole text. On a malformed line returns false with "line N: what is wrong" in
// error; events are in file order (stable for equal frames).
bool ParseScriptedInput(std::string_view text, std::vector<ScriptedEvent>* out, std::string* error);

}  // namespace corvane::engine
