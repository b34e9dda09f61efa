// FONT works on the slot its SLOT argument names and on slot 0 otherwise, so the current slot is
// 0 again once it returns. Every numeric property takes the script's operator and is clamped to
// its range; the face is chosen by number (1-based, checked against the list) or by exact name
// (no match leaves it unchanged). FONTINFO answers from slot 0: the first selector the script
// gives, in the order of the table below, chooses what is stored.
#include "text/font_commands.h"

#include <string>
#include <type_traits>

#include "base/dbcs.h"
#include "layer/layer_arguments.h"
#include "script/vm/command_api.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text/text_drawing.h"

namespace corvane::text {
namespace {

using layer::AssignedValue;
using layer::IntegerArgument;
using layer::IsGiven;
using layer::TextArgument;

constexpr int kFont = Number(script::CommandId::FONT);
constexpr int kFontInfo = Number(script::CommandId::FONTINFO);

constexpr runtime::ErrorId kErrorOutOfRange = 101000;      // command, argument, value, min, max
constexpr runtime::ErrorId kErrorTooSmall = 101010;        // command, argument, value, min
constexpr runtime::ErrorId kErrorAboveFontCount = 101240;  // number, number of fonts

enum FontArgument : int {
  kSlotArg = 0,
  kFaceNumber = 1,
  kFaceName = 2,
};

enum FontInfoArgument : int {
  kFontNumber = 0,
  kFontName = 1,
  kFontCount = 11,
  kZero = 12,
  kNonJapanese = 13,
  kAdvance = 14,
  kHeight = 15,
  kText = 17,
  kResult = 18,
};

// A numeric slot property: the FONT argument that sets it, the FONTINFO argument that reads it.
struct Property {
  int font_argument;
  int info_argument;
  int64_t (*get)(const FontSlot&);
  void (*set)(FontSlot&, int64_t);
  int64_t min;
  int64_t max;
};

template <auto Field>
int64_t Get(const FontSlot& slot) {
  return static_cast<int64_t>(slot.*Field);
}
template <auto Field>
void Set(FontSlot& slot, int64_t value) {
  using T = std::remove_reference_t<decltype(slot.*Field)>;
  slot.*Field = static_cast<T>(value);
}
template <auto Field>
constexpr Property Prop(int font_argument, int info_argument, int64_t min, int64_t max) {
  return {font_argument, info_argument, Get<Field>, Set<Field>, min, max};
}

constexpr Property kProperties[] = {
    Prop<&FontSlot::antialias>(3, 2, 0, 255),     Prop<&FontSlot::colour1>(4, 3, 0, 0xFFFFFF),
    Prop<&FontSlot::colour2>(5, 4, -1, 0xFFFFFF), Prop<&FontSlot::gradientKind>(6, 5, 0, 8),
    Prop<&FontSlot::gradientVariant>(7, 6, 0, 8), Prop<&FontSlot::opaqueCell>(8, 7, 0, 1),
    Prop<&FontSlot::size>(9, 8, 0, 256),          Prop<&FontSlot::cellHeight>(10, 9, 0, 256),
    Prop<&FontSlot::bold>(11, 10, 0, 1),
};

int64_t FontCount() {
  return static_cast<int64_t>(FontList().size());
}

// The face a 1-based font number names; -1 after reporting 101010 or 101240.
int32_t CheckedFace(int command, int argument, int64_t number) {
  if (number < 1) {
    runtime::ReportScriptError(
        kErrorTooSmall, true,
        {script::CommandName(command), script::ArgumentName(command, argument), number, 1});
    return -1;
  }
  if (number > FontCount()) {
    runtime::ReportScriptError(kErrorAboveFontCount, true, {number, FontCount()});
    return -1;
  }
  return static_cast<int32_t>(number - 1);
}

}  // namespace

int8_t CmdFont() {
  if (vm::FetchArguments(kFont) != 0) return -1;
  int slot_index = 0;
  if (IsGiven(kSlotArg)) {
    const int64_t value = IntegerArgument(kSlotArg);
    if (value < 0 || value >= kSlotCount) {
      runtime::ReportScriptError(kErrorOutOfRange, true,
                                 {script::CommandName(kFont), script::ArgumentName(kFont, kSlotArg),
                                  value, 0, kSlotCount - 1});
      return -1;
    }
    slot_index = static_cast<int>(value);
  }
  FontSlot& slot = Slot(slot_index);
  if (IsGiven(kFaceNumber)) {
    const int64_t number =
        AssignedValue(kFaceNumber, int64_t{slot.faceIndex} + 1, layer::kAnyValue, layer::kAnyValue);
    const int32_t face = CheckedFace(kFont, kFaceNumber, number);
    if (face < 0) return -1;
    slot.faceIndex = face;
  }
  if (IsGiven(kFaceName)) {
    const int32_t face = FindFace(TextArgument(kFaceName));
    if (face >= 0) slot.faceIndex = face;
  }
  for (const Property& p : kProperties) {
    if (!IsGiven(p.font_argument)) continue;
    p.set(slot, AssignedValue(p.font_argument, p.get(slot), {p.min, p.max}, {p.min, p.max}));
  }
  return 0;
}

int8_t CmdFontInfo() {
  if (vm::FetchArguments(kFontInfo) != 0) return -1;
  const FontSlot& slot = Slot(0);
  int32_t face = slot.faceIndex;
  if (IsGiven(kFontNumber)) {
    face = CheckedFace(kFontInfo, kFontNumber, IntegerArgument(kFontNumber));
    if (face < 0) return -1;
  }
  const int result = vm::Given(kResult);
  for (const Property& p : kProperties) {
    if (IsGiven(p.info_argument)) return vm::StoreIntegerAt(result, p.get(slot)) ? 0 : -1;
  }
  if (IsGiven(kFontCount)) {
    if (IntegerArgument(kFontCount) != 1) return 0;
    return vm::StoreIntegerAt(result, FontCount()) ? 0 : -1;
  }
  if (IsGiven(kZero)) return vm::StoreIntegerAt(result, 0) ? 0 : -1;
  if (IsGiven(kAdvance) || IsGiven(kHeight)) {
    const std::string_view text = TextArgument(kText);
    int64_t value = 0;
    if (!text.empty()) {
      const Glyph* glyph = GlyphSetFor(StyleOf(slot)).Get(text.substr(0, CharLengthAt(text, 0)));
      if (!glyph) return -1;
      value = IsGiven(kAdvance) ? glyph->advance : glyph->height;
    }
    return vm::StoreIntegerAt(result, value) ? 0 : -1;
  }
  const bool valid_face = face >= 0 && face < FontCount();
  if (IsGiven(kFontName)) {
    if (IntegerArgument(kFontName) != 1) return 0;
    const std::string name = valid_face ? FontList()[static_cast<size_t>(face)].name : "";
    return vm::StoreTextAt(result, name) ? 0 : -1;
  }
  if (IsGiven(kNonJapanese)) {
    if (IntegerArgument(kNonJapanese) != 1) return 0;
    const int64_t flag = valid_face ? FontList()[static_cast<size_t>(face)].non_japanese : 1;
    return vm::StoreIntegerAt(result, flag) ? 0 : -1;
  }
  return 0;
}

void RegisterTextCommands() {
  ClearGlyphCache();
  ResetFontSlots();
  vm::RegisterCommand(script::CommandId::FONT, CmdFont);
  vm::RegisterCommand(script::CommandId::FONTINFO, CmdFontInfo);
}

}  // namespace corvane::text
