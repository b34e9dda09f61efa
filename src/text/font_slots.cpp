/*
 * Holds the font family list and the eight slots as file-level state: replacing the list through
 * SetFontList or ResetFontSlots puts every slot back to its defaults and the default face. Faces
 * are found by exact code page 932 name, and the first match wins.
 */
#include "text/font_slots.h"

#include <utility>

#include "platform/encoding.h"

namespace corvane::text {
namespace {

std::vector<platform::FontFamily> g_families;
std::array<FontSlot, kSlotCount> g_slots;

void ResetSlotsTo(int32_t face) {
  for (FontSlot& slot : g_slots) {
    slot = FontSlot{};
    slot.faceIndex = face;
  }
}

int32_t IndexOf(const std::vector<platform::FontFamily>& families, std::string_view name) {
  for (size_t i = 0; i < families.size(); ++i) {
    if (families[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

const std::vector<platform::FontFamily>& FontList() {
  return g_families;
}

void SetFontList(std::vector<platform::FontFamily> families) {
  g_families = std::move(families);
  // Every property returns to its default here, not only the face.
  ResetSlotsTo(DefaultFaceIndex(g_families));
}

int32_t DefaultFaceIndex(const std::vector<platform::FontFamily>& families) {
  auto index_of = [&](const char* utf8) {
    return IndexOf(families, platform::Utf8ToCp932Lossy(utf8));
  };
  int32_t face = index_of("ＭＳ ゴシック");
  if (face >= 0) return face;
  // No break: each later name found overrides an earlier one, so with the second and fourth names
  // both present the fourth's index is returned.
  for (const char* name : {"標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝"}) {
    const int32_t found = index_of(name);
    if (found >= 0) face = found;
  }
  // No Japanese face at all: any face draws better than none.
  return face >= 0 ? face : 0;
}

int32_t FindFace(std::string_view cp932_name) {
  return IndexOf(g_families, cp932_name);
}

// The index is not checked; callers keep it in 0..kSlotCount - 1.
FontSlot& Slot(int index) {
  return g_slots[static_cast<size_t>(index)];
}

void ResetFontSlots() {
  SetFontList(platform::FontFamilies());
}

}  // namespace corvane::text
