// The image-operation command CGEFFECT and the frame-set commands CGFRAMESET, CGFRAMESETDEL and
// CGFRAMESETINFO. The engine's wiring calls RegisterEffectCommands at start-up and after every
// reset.
#pragma once
#include <cstdint>

namespace corvane::effects {

// Binds the four commands.
void RegisterEffectCommands();
void RegisterFrameSetCommands();

// The handlers (each fetches its own arguments; 0 to go on, -1 after an error was reported).
int8_t CmdCgEffect();
int8_t CmdCgFrameSet();
int8_t CmdCgFrameSetDel();
int8_t CmdCgFrameSetInfo();

}  // namespace corvane::effects
