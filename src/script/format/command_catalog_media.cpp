// Commands that draw and play: layers and image operations, frame-set images and animated
// characters, fonts, sound and movies.
#include "script/format/command_catalog_builder.h"

namespace corvane::script::catalog {
namespace {

// Check codes by the range they accept.
constexpr uint8_t kZeroOne = 3;            // 0..1
// Each value is an index into the CheckCodeRange table in command_catalog.cpp, so the range
// accepted at fetch and the range shown to authors both come from that index; the two must stay in
// step.
constexpr uint8_t kZeroToEight = 8;        // 0..8
constexpr uint8_t kZeroToEighteen = 11;    // 0..18
constexpr uint8_t kZeroTo256 = 12;         // 0..256
constexpr uint8_t kZeroTo512 = 14;         // 0..512
// Index 21 in that table reads "1..8192", which bounds CGEFFECT's WIDTH and HEIGHT.
constexpr uint8_t kOneTo8192 = 21;         // 1..8192
constexpr uint8_t kColourOrMinusOne = 24;  // -1..0xFFFFFF
constexpr uint8_t kColour = 25;            // 0..0xFFFFFF
// Index 2 reads ">= 1"; it is used for FONT's FACENUMBER and FONTINFO's FONTNUMBER.
constexpr uint8_t kAtLeastOne = 2;         // v >= 1

// CGEFFECT's argument list is built with Join from three parts. Series supplies BLUR2..BLUR7 at
// ids 47..52, filling the gap between MOSAIC (46) and SCATTER (53). Its missing ids 8 and 37
// become UNUSED8 and UNUSED37.
void DefineLayerCommands(Table& t) {
  // CG's ids jump from 10 to 24 and skip 49 and 55; Define fills those ids with UNUSED entries so
  // argument k stays at position k. Arguments with check 0, such as X and Y, accept any number at
  // fetch; FILTEROPTION is limited to 0..1 and BLENDMODE to 0..18.
  Define(t, CommandId::CG, "CG",
         {{0, "NAME", kStr},
          {1, "NUMBER"},
          {2, "VISIBLE"},
          {3, "OPACITY", kNum, kZeroTo256},
          {4, "X"},
          {5, "Y"},
          // At least 1, but "+=" with a negative value is allowed, so no fetch check.
          {6, "ORDER"},
          {7, "SATURATION", kNum, kZeroTo256},
          // The tone range ends at 0x1000000: the colour check that also admits -1.
          {8, "TONE", kNum, kColourOrMinusOne},
          {9, "WIDTH"},
          {10, "HEIGHT"},
          {24, "TEXTURESLOT"},
          {25, "TOTEXTURE"},
          {26, "CAPTURE"},
          {27, "REDRAWNOW"},
          {28, "XFINE"},
          {29, "YFINE"},
          {30, "SCALEX"},
          {31, "SCALEY"},
          {32, "ROTATIONX"},
          {33, "ROTATIONY"},
          {34, "ROTATIONZ"},
          {35, "PIVOTX"},
          {36, "PIVOTY"},
          {37, "EMOTEOFFSETX"},
          {38, "EMOTEOFFSETY"},
          {39, "SPAREVALUE"},
          {40, "AUXSATURATION", kNum, kZeroTo256},
          {41, "AUXTONE", kNum, kColourOrMinusOne},
          {42, "AUXBYTE"},
          {43, "CROSSFADELAYER", kStr},
          {44, "CROSSFADEPROGRESS", kNum, kZeroTo256},
          {45, "FILTEROPTION", kNum, kZeroOne},
          {46, "IMAGE", kStr},
          {47, "SHAREWITH", kStr},
          {48, "MASK", kStr},
          {50, "RULEPROGRESS", kNum, kZeroTo256},
          {51, "RULELAYER", kStr},
          {52, "RULELAYERNUMBER"},
          {53, "RULESHARPNESS"},
          {54, "BLENDMODE", kNum, kZeroToEighteen},
          {56, "TAGA"},
          {57, "TAGB"}});
  // The level's range depends on the operation, so the handler checks it.
  Define(t, CommandId::CGEFFECT, "CGEFFECT",
         Join({{{0, "NAME", kStr},
                {1, "DEST", kStr},
                {2, "LAYER3", kStr},
                {3, "LAYER4", kStr},
                {4, "NUMBER"},
                {5, "DESTNUMBER"},
                {6, "LAYER3NUMBER"},
                {7, "LAYER4NUMBER"},
                {9, "LEVEL"},
                {10, "VALUE"},
                {11, "TEXT", kStr},
                {12, "LEFT"},
                {13, "TOP"},
                {14, "RIGHT"},
                {15, "BOTTOM"},
                {16, "WIDTH", kNum, kOneTo8192},
                {17, "HEIGHT", kNum, kOneTo8192},
                {18, "LEFTFINE"},
                {19, "TOPFINE"},
                {20, "RIGHTFINE"},
                {21, "BOTTOMFINE"},
                {22, "WIDTHFINE"},
                {23, "HEIGHTFINE"},
                {24, "SCALE"},
                {25, "SCALE21"},
                {26, "SCALE31"},
                {27, "SCALE41"},
                {28, "SCALE51"},
                {29, "TRANSFORM"},
                {30, "TRANSFORM2"},
                {31, "SATURATION"},
                {32, "TONE"},
                {33, "SEPIA"},
                {34, "PASTE"},
                {35, "PASTEFULL"},
                {36, "PASTETHROUGH"},
                {38, "DIFFMASK"},
                {39, "SAMEMASK"},
                {40, "CROP"},
                {41, "MARGIN"},
                {42, "BRIGHTNESS"},
                {43, "THRESHOLD"},
                {44, "FLIPV"},
                {45, "FLIPH"},
                {46, "MOSAIC"}},
               Series("BLUR", 2, 6, 47, kNum),
               {{53, "SCATTER"},
                {54, "WAVEH"},
                {55, "WAVEV"},
                {56, "WAVE"},
                {57, "NEGATIVE"},
                {58, "FILL"},
                {59, "FILLALPHA"},
                {60, "FILLCOLOUR"},
                {61, "ALPHACUT"},
                {62, "SWIRL"},
                {63, "FONTSLOT"},
                {64, "DRAWTEXT"},
                {65, "COPYALL"},
                {66, "COPY"},
                {67, "SWAP"},
                {68, "SWAPALL"},
                {69, "TEXTUREPROPS"},
                {70, "RENDER"}}}));
  // CGDEL names a layer the same way CG does, with NAME at id 0 and NUMBER at id 1.
  Define(t, CommandId::CGDEL, "CGDEL", {{0, "NAME", kStr}, {1, "NUMBER"}});
  // CGINFO has no id 8, so it becomes UNUSED8. None of its arguments carries a check code, so
  // every value passes at fetch.
  Define(t, CommandId::CGINFO, "CGINFO",
         {{0, "NAME", kStr},
          {1, "NUMBER"},
          {2, "EXIST"},
          {3, "VISIBLE"},
          {4, "OPACITY"},
          {5, "X"},
          {6, "Y"},
          {7, "ORDER"},
          {9, "RULEPROGRESS"},
          {10, "RULELAYER"},
          {11, "RULESHARPNESS"},
          {12, "BLENDMODE"},
          {13, "WIDTH"},
          {14, "HEIGHT"},
          {15, "SCALEX"},
          {16, "SCALEY"},
          {17, "EMOTEOFFSETX"},
          {18, "EMOTEOFFSETY"},
          {19, "SPAREVALUE"},
          {20, "TEXTURESTATE"},
          {21, "WINDOWCOLOUR"},
          {22, "WINDOWALPHA"},
          {23, "WINDOWPIXEL"},
          {24, "PIXELCOLOUR"},
          {25, "BOUNDS"},
          {26, "FINDTAGA"},
          {27, "FINDTAGB"},
          {28, "FINDCHILD"},
          {29, "CHILDCOUNT"},
          {30, "CHILDNAME"},
          {31, "CHILDISSET"},
          {32, "CHILDINDEX"},
          {33, "RESULT"},
          {34, "POINTX"},
          {35, "POINTY"}});
}

// Frame-set images and animated characters; every argument here uses check code 0.
void DefineImageCommands(Table& t) {
  // FRAME has no check code, so the fetch step lets any number through.
  Define(t, CommandId::CGFRAMESET, "CGFRAMESET",
         {{0, "NAME", kStr}, {1, "NUMBER"}, {2, "FILE", kStr}, {3, "FRAME"}});
  Define(t, CommandId::CGFRAMESETDEL, "CGFRAMESETDEL", {{0, "NAME", kStr}, {1, "NUMBER"}});
  // Ids 0..6 are contiguous, so Define adds no padding.
  Define(t, CommandId::CGFRAMESETINFO, "CGFRAMESETINFO",
         {{0, "NAME", kStr},
          {1, "NUMBER"},
          {2, "VAR"},
          {3, "COUNT"},
          {4, "VALUEA"},
          {5, "VALUEB"},
          {6, "VALUEC"}});
  // TIMELINE is EMOTE's only string argument besides NAME; the other arguments, COLOUR through
  // VARCOUNT, are numeric.
  Define(t, CommandId::EMOTE, "EMOTE",
         {{0, "NAME", kStr},
          {1, "NUMBER"},
          {2, "TRANSFORM1"},
          {3, "TRANSFORM2"},
          {4, "TRANSFORM3"},
          {5, "COLOUR"},
          {6, "COLOURTIME"},
          {7, "COLOURR"},
          {8, "COLOURG"},
          {9, "COLOURB"},
          {10, "COLOURA"},
          {11, "SKIP"},
          {12, "TIMELINE", kStr},
          {13, "MODE"},
          {14, "VARTIME"},
          {15, "VARNAMES"},
          {16, "VARVALUES"},
          {17, "VARCOUNT"}});
}

// In FONT, COLOUR1 must be a colour, while COLOUR2 also admits -1. The two gradient arguments
// accept 0..8, and SIZE and CELLHEIGHT accept 0..256.
void DefineFontCommands(Table& t) {
  // Slots run 0..7, which no check code matches exactly; the handler bounds it.
  Define(t, CommandId::FONT, "FONT",
         {{0, "SLOT"},
          {1, "FACENUMBER", kNum, kAtLeastOne},
          {2, "FACENAME", kStr},
          {3, "ANTIALIAS"},
          {4, "COLOUR1", kNum, kColour},
          {5, "COLOUR2", kNum, kColourOrMinusOne},  // -1 stands for colour 1
          {6, "GRADIENTKIND", kNum, kZeroToEight},
          {7, "GRADIENTVARIANT", kNum, kZeroToEight},
          {8, "OPAQUECELL", kNum, kZeroOne},
          {9, "SIZE", kNum, kZeroTo256},
          {10, "CELLHEIGHT", kNum, kZeroTo256},
          {11, "BOLD", kNum, kZeroOne}});
  // FONTINFO has no id 16, so it becomes UNUSED16. TEXT is its only string argument, and
  // FONTNUMBER is its only checked one.
  Define(t, CommandId::FONTINFO, "FONTINFO",
         {{0, "FONTNUMBER", kNum, kAtLeastOne},
          {1, "FONTNAME"},
          {2, "ANTIALIAS"},
          {3, "COLOUR1"},
          {4, "COLOUR2"},
          {5, "GRADIENTKIND"},
          {6, "GRADIENTVARIANT"},
          {7, "OPAQUECELL"},
          {8, "SIZE"},
          {9, "CELLHEIGHT"},
          {10, "BOLD"},
          {11, "FONTCOUNT"},
          {12, "ZERO"},
          {13, "NONJAPANESE"},
          {14, "ADVANCE"},
          {15, "HEIGHT"},
          {17, "TEXT", kStr},
          {18, "RESULT"}});
}

void DefineSoundCommands(Table& t) {
  // VOLUME is limited to 0..256, while PAN and FREQ share the wider 0..512 range.
  Define(t, CommandId::SOUND, "SOUND",
         {{0, "NAME", kStr},
          {1, "ENABLE"},
          {2, "FILE", kStr},
          {3, "PLAY"},
          {4, "PAUSE"},
          {5, "FADE"},
          {6, "START"},
          {7, "LOOPSTART"},
          {8, "END"},
          {9, "COUNT"},
          {10, "VOLUME", kNum, kZeroTo256},
          {11, "PAN", kNum, kZeroTo512},
          {12, "FREQ", kNum, kZeroTo512},
          {13, "PROBE"}});
  // SOUNDDEL addresses a sound by NAME alone; it has no NUMBER argument.
  Define(t, CommandId::SOUNDDEL, "SOUNDDEL", {{0, "NAME", kStr}});
  // Ids 0..23 are contiguous, so Define adds no padding, and no argument carries a check code.
  Define(t, CommandId::SOUNDINFO, "SOUNDINFO",
         {{0, "NAME", kStr}, {1, "LOADED"},     {2, "ENABLE"},    {3, "PLAYING"}, {4, "PAUSE"},
          {5, "VOLUME"},     {6, "PAN"},        {7, "FREQ"},      {8, "FILE"},    {9, "CODEC"},
          {10, "START"},     {11, "LOOPSTART"}, {12, "END"},      {13, "COUNT"},  {14, "PASSES"},
          {15, "POSITION"},  {16, "LENGTH"},    {17, "CHANNELS"}, {18, "BITS"},   {19, "RATE"},
          {20, "LEVELL"},    {21, "LEVELR"},    {22, "SOURCE"},   {23, "VAR"}});
}

void DefineMovieCommands(Table& t) {
  // MOVIE's VOLUME uses the same 0..256 check as SOUND's VOLUME.
  Define(t, CommandId::MOVIE, "MOVIE",
         {{0, "FILE", kStr},
          {1, "PLAY"},
          {2, "X"},
          {3, "Y"},
          {4, "WIDTH"},
          {5, "HEIGHT"},
          {6, "VOLUME", kNum, kZeroTo256}});
  // With no arguments given, the default empty list leaves args empty, and any keyword lookup for
  // this command returns nullptr.
  Define(t, CommandId::MOVIESTOP, "MOVIESTOP");
  // PROBE is read as text, and every other argument is numeric.
  Define(t, CommandId::MOVIEINFO, "MOVIEINFO",
         {{0, "PLAYING"},
          {1, "X"},
          {2, "Y"},
          {3, "WIDTH"},
          {4, "HEIGHT"},
          {5, "VOLUME"},
          {6, "PROBE", kStr},
          {7, "VAR"}});
  // Id 3 is missing, so it becomes UNUSED3, and WIDTH and HEIGHT stay at positions 4 and 5.
  Define(t, CommandId::MOVIELAYER, "MOVIELAYER",
         {{0, "NAME", kStr}, {1, "NUMBER"}, {2, "FILE", kStr}, {4, "WIDTH"}, {5, "HEIGHT"}});
  // Like MOVIESTOP, this command has an empty argument list.
  Define(t, CommandId::MOVIELAYERSTOP, "MOVIELAYERSTOP");
  // Ids 0..5 are contiguous, so this command needs no padding.
  Define(t, CommandId::MOVIELAYERINFO, "MOVIELAYERINFO",
         {{0, "PLAYING"},
          {1, "SAMPLE"},
          {2, "FRAMEHEIGHT"},
          {3, "VOLUME"},
          {4, "PROBE", kStr},
          {5, "VAR"}});
}

}  // namespace

// Each group defines different command numbers, so the order of these five calls does not change
// the table.
void DefineMediaCommands(Table& t) {
  DefineLayerCommands(t);
  DefineImageCommands(t);
  DefineFontCommands(t);
  DefineSoundCommands(t);
  DefineMovieCommands(t);
}

}  // namespace corvane::script::catalog
