// FONT (set the properties of a font slot) and FONTINFO (read a slot property, the font list or
// a character's metrics). The engine's wiring calls RegisterTextCommands at start-up and after
// every reset.
#pragma once
#include <cstdint>

namespace corvane::text {

// Binds FONT and FONTINFO, reads the font list and puts every slot back to its defaults.
void RegisterTextCommands();

int8_t CmdFont();
int8_t CmdFontInfo();

}  // namespace corvane::text
