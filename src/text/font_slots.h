// The eight font slots scripts draw text with, and the list of font families they choose from.
// Slot 0 is the current slot: the info command reads it, and the font command returns to it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

namespace corvane::text {

constexpr int kSlotCount = 8;

struct FontSlot {
  int32_t faceIndex = 0;    // into FontList()
  int32_t size = 20;        // 0..256: character size in pixels (the font height)
  int32_t cellHeight = 20;  // 0..256: height of the character cell
  uint8_t bold = 0;         // 1: weight 700
  uint8_t antialias = 1;    // 1: 4 x 4 oversampling; any other value draws 1 bit per pixel
  int32_t colour1 = 0xFFFFFF;
  int32_t colour2 = 0xFFFFFF;   // -1 stands for colour1
  uint8_t gradientKind = 1;     // 0..8
  uint8_t gradientVariant = 0;  // 0..8
  uint8_t opaqueCell = 0;       // 1: without antialiasing, the cell's other pixels become black
};

// The families scripts see, numbered from 1 in the commands.
const std::vector<platform::FontFamily>& FontList();
// Replaces the list (tests use small synthetic lists); every slot takes the default face again.
void SetFontList(std::vector<platform::FontFamily> families);

// The face every slot starts with: "ＭＳ ゴシック" when the list has it; otherwise the last of
// "標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝" that it has; otherwise the first
// family.
int32_t DefaultFaceIndex(const std::vector<platform::FontFamily>& families);
// The index of the first family named exactly `cp932_name`, or -1.
int32_t FindFace(std::string_view cp932_name);

FontSlot& Slot(int index);  // index 0..7

// Back to the start-up state: the backend's families, every slot at its defaults.
void ResetFontSlots();

}  // namespace corvane::text
