// Commands that draw and play: layers and filters, frame-set images and animated characters,
// fonts, sound and movies.
#include "script/files/command_catalog_builder.h"

namespace corvane::script::catalog {

void DefineMediaCommands(Table& t) {
  Define(t, 1, "CG");
  Define(t, 2, "CGEFFECT");
  Define(t, 3, "CGDEL");
  Define(t, 4, "CGINFO");
  Define(t, 12, "EMOTE");
  Define(t, 109, "CGFRAMESET");
  Define(t, 110, "CGFRAMESETDEL");
  Define(t, 111, "CGFRAMESETINFO");
  Define(t, 26, "FONT");
  Define(t, 27, "FONTINFO");
  Define(t, 89, "SOUND");
  Define(t, 90, "SOUNDDEL");
  Define(t, 91, "SOUNDINFO");
  Define(t, 70, "MOVIE");
  Define(t, 71, "MOVIESTOP");
  Define(t, 72, "MOVIEINFO");
  Define(t, 73, "MOVIELAYER");
  Define(t, 74, "MOVIELAYERSTOP");
  Define(t, 75, "MOVIELAYERINFO");
}

}  // namespace corvane::script::catalog
