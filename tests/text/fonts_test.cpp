// The font sets and the FreeType rasteriser with the fonts scripts/install-deps installs.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "text/font_slots.h"
#include "text_test_support.h"

namespace corvane::text {
namespace {

using platform::FontFamily;
using testing::Family;

std::string Sjis(const char* utf8) {
  return platform::Utf8ToCp932Lossy(utf8);
}

// Finds a family by exact name, compared in CP932 after converting the UTF-8 literal. It returns
// the first match or nullptr, as a pointer into `list` that is valid only while the list lives
// unchanged.
const FontFamily* Named(const std::vector<FontFamily>& list, const char* utf8) {
  const std::string name = Sjis(utf8);
  auto it =
      std::find_if(list.begin(), list.end(), [&](const FontFamily& f) { return f.name == name; });
  return it == list.end() ? nullptr : &*it;
}

// The headless set names the same families on every machine, and the Windows names games use
// stand for the installed family of the same script, pitch and look.
TEST(FontSets, TheFixedSetMapsWindowsNamesOntoTheInstalledFamilies) {
  const std::vector<FontFamily> fixed = platform::FixedFontSet();
  struct Expect {
    const char* name;
    const char* stands_for;  // "" for an installed family
    uint8_t non_japanese;
    uint8_t pitch;
  } expected[] = {
      {"IPAゴシック", "", 0, platform::kPitchFixed},
      {"IPA Pゴシック", "", 0, platform::kPitchVariable},
      {"IPA明朝", "", 0, platform::kPitchFixed},
      {"IPA P明朝", "", 0, platform::kPitchVariable},
      {"DejaVu Sans", "", 1, platform::kPitchVariable},
      {"DejaVu Sans Mono", "", 1, platform::kPitchFixed},
      {"ＭＳ ゴシック", "IPAゴシック", 0, platform::kPitchFixed},
      {"ＭＳ Ｐゴシック", "IPA Pゴシック", 0, platform::kPitchVariable},
      {"ＭＳ 明朝", "IPA明朝", 0, platform::kPitchFixed},
      {"ＭＳ Ｐ明朝", "IPA P明朝", 0, platform::kPitchVariable},
      {"標準ゴシック", "IPAゴシック", 0, platform::kPitchFixed},
      {"標準明朝", "IPA明朝", 0, platform::kPitchFixed},
      {"Arial", "DejaVu Sans", 1, platform::kPitchVariable},
      {"Times New Roman", "DejaVu Serif", 1, platform::kPitchVariable},
      {"Courier New", "DejaVu Sans Mono", 1, platform::kPitchFixed},
  };
  // The ASSERT ends the test at the first missing family, so every later dereference of these
  // names relies on all of them having been found.
  for (const Expect& e : expected) {
    const FontFamily* f = Named(fixed, e.name);
    ASSERT_NE(f, nullptr) << e.name << " (are the fonts of scripts/install-deps installed?)";
    EXPECT_EQ(f->stands_for, Sjis(e.stands_for)) << e.name;
    EXPECT_EQ(f->non_japanese, e.non_japanese) << e.name;
    EXPECT_EQ(f->pitch_class, e.pitch) << e.name;
    EXPECT_FALSE(f->file.empty()) << e.name;
  }
  // An alias must share the font file of the family it stands for. Both lookups were already
  // asserted non-null in the loop above.
  EXPECT_EQ(Named(fixed, "ＭＳ ゴシック")->file, Named(fixed, "IPAゴシック")->file);
}

// The desktop set: every fontconfig family once, by its Japanese name when it has one, with the
// script and pitch fontconfig gives, and the Windows names after them.
TEST(FontSets, TheDesktopSetListsFontconfigFamiliesOnce) {
  const std::vector<FontFamily> system = platform::SystemFontSet();
  std::vector<std::string> names;
  // The names are copied and sorted so that adjacent_find, which returns end only when no two
  // neighbours are equal, proves that no name appears twice.
  for (const FontFamily& f : system) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  struct Expect {
    const char* name;
    uint8_t non_japanese;
    uint8_t pitch;
  } expected[] = {
      {"IPAゴシック", 0, platform::kPitchFixed},
      {"IPA Pゴシック", 0, platform::kPitchVariable},
      {"DejaVu Sans", 1, platform::kPitchVariable},
      {"DejaVu Sans Mono", 1, platform::kPitchFixed},
  };
  for (const Expect& e : expected) {
    const FontFamily* f = Named(system, e.name);
    ASSERT_NE(f, nullptr) << e.name;
    EXPECT_EQ(f->non_japanese, e.non_japanese) << e.name;
    EXPECT_EQ(f->pitch_class, e.pitch) << e.name;
    EXPECT_TRUE(f->stands_for.empty()) << e.name;
  }
  EXPECT_EQ(Named(system, "IPAGothic"), nullptr);  // the Japanese name is the one shown
  // This assert guards the dereference on the next line; the IPA name there was asserted in the
  // loop.
  ASSERT_NE(Named(system, "ＭＳ ゴシック"), nullptr);
  EXPECT_EQ(Named(system, "ＭＳ ゴシック")->file, Named(system, "IPAゴシック")->file);
}

// Each case starts from its own installed list and appends the Windows names. The count of entries
// with the name must be one when the name is offered and zero when not. The installed-name case
// therefore also checks that the name is not added a second time.
TEST(FontSets, WindowsNamesNeedAFamilyOfTheSameScriptAndPitch) {
  struct Case {
    const char* what;
    std::vector<FontFamily> installed;
    const char* name;
    const char* stands_for;  // nullptr: not offered
  } cases[] = {
      {"only proportional Japanese",
       {Family(Sjis("IPA Pゴシック"), platform::kPitchVariable)},
       "ＭＳ ゴシック",
       nullptr},
      {"a mincho face when no gothic is there",
       {Family(Sjis("IPA明朝"), platform::kPitchFixed)},
       "ＭＳ ゴシック",
       "IPA明朝"},
      {"the same look preferred",
       {Family(Sjis("IPA明朝"), platform::kPitchFixed), Family("Gothic", platform::kPitchFixed)},
       "標準明朝",
       "IPA明朝"},
      {"Latin faces for Latin names only",
       {Family(Sjis("IPAゴシック"), platform::kPitchFixed)},
       "Courier New",
       nullptr},
      {"an installed name is kept",
       {Family(Sjis("ＭＳ ゴシック"), platform::kPitchFixed)},
       "ＭＳ ゴシック",
       ""},
  };
  for (Case& c : cases) {
    // This is a copy because AppendWindowsFaceNames changes the list it is given.
    std::vector<FontFamily> list = c.installed;
    platform::AppendWindowsFaceNames(&list);
    const std::string name = Sjis(c.name);
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [&](const FontFamily& f) { return f.name == name; }),
              c.stands_for ? 1 : 0)
        << c.what;
    // The stands_for check runs only for cases that expect the name to be present.
    if (const FontFamily* f = Named(list, c.name); f && c.stands_for) {
      EXPECT_EQ(f->stands_for, Sjis(c.stands_for)) << c.what;
    }
  }
}

// "ＭＳ ゴシック" when present, else the last present of the other four in their order, else the
// first family.
TEST(FontSets, TheDefaultFaceFollowsTheLookupOrder) {
  // Every family is fixed pitch, so only the names decide the default face.
  auto list = [](std::vector<const char*> names) {
    std::vector<FontFamily> out;
    for (const char* n : names) out.push_back(Family(Sjis(n), platform::kPitchFixed));
    return out;
  };
  struct Case {
    std::vector<FontFamily> families;
    int32_t face;
  } cases[] = {
      {list({"x", "標準明朝", "ＭＳ ゴシック"}), 2},
      {list({"ＭＳ 明朝", "標準ゴシック", "x"}), 0},
      {list({"標準明朝", "ＭＳ Ｐゴシック", "標準ゴシック"}), 0},
      {list({"x", "ＭＳ Ｐゴシック", "標準ゴシック"}), 1},
      {list({"x", "y"}), 0},
      {{}, 0},
  };
  // In the fourth case ＭＳ Ｐゴシック at index 1 wins over 標準ゴシック at index 2, so 標準ゴシック comes earlier in
  // the lookup order. An empty list yields 0.
  for (const Case& c : cases) EXPECT_EQ(DefaultFaceIndex(c.families), c.face);
}

class FreeTypeGlyphs : public ::testing::Test {
 protected:
  // Draws one character of a fixed-set family at a pixel height; the ink's bounding box.
  struct Drawn {
    bool ok = false;
    int ink = 0;
    // The bounds start beyond any pixel so that the first inked pixel sets all four. With no ink
    // they keep these values, so `ok` and `ink` must be checked before the box is used.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  // A missing family or face returns `ok` false. EXPECT is used instead of ASSERT because ASSERT
  // can only be used in functions returning void.
  Drawn Draw(const char* family, char32_t ch, int32_t height, bool bold = false) {
    const std::vector<FontFamily> fixed = platform::FixedFontSet();
    const FontFamily* f = Named(fixed, family);
    EXPECT_NE(f, nullptr) << family;
    Drawn out;
    if (!f) return out;
    const platform::GlyphRasterizer& r = platform::FreeTypeRasterizer();
    void* face = r.open_face(*f, height, bold);
    EXPECT_NE(face, nullptr);
    if (!face) return out;
    // BitmapSide is given a quarter of the height, the size an antialiased face of this height is
    // opened for, so the bitmap side matches the one text drawing would use.
    const int32_t side = BitmapSide(height / 4);
    // The buffer is filled with 7 so that any pixel draw_glyph leaves unwritten fails the check
    // that every value is 0 or 1.
    std::vector<uint8_t> ink(static_cast<size_t>(side * side), 7);
    out.ok = r.draw_glyph(face, ch, ink.data(), side);
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const uint8_t v = ink[static_cast<size_t>(y * side + x)];
        EXPECT_LE(v, 1);
        if (!v) continue;
        ++out.ink;
        out.left = std::min(out.left, x);
        out.right = std::max(out.right, x);
        out.top = std::min(out.top, y);
        out.bottom = std::max(out.bottom, y);
      }
    }
    // The face is closed after each draw, whether or not the draw succeeded.
    r.close_face(face);
    return out;
  }
};

// A full-width character fills most of its H x H cell and stays inside it.
TEST_F(FreeTypeGlyphs, JapaneseGlyphsLieInsideTheirCell) {
  for (char32_t ch : {U'あ', U'漢', U'ア'}) {
    const Drawn d = Draw("IPAゴシック", ch, 112);
    ASSERT_TRUE(d.ok);
    // The ink must cover more than a tenth of the cell, which is 1254 of 12544 pixels.
    EXPECT_GT(d.ink, 112 * 112 / 10);
    EXPECT_GE(d.left, 0);
    EXPECT_LT(d.right, 112);
    EXPECT_GE(d.top, 4);  // below the ascent's top
    EXPECT_LT(d.bottom, 112);
    // The ink must be wider than half the cell, more than 56 pixels.
    EXPECT_GT(d.right - d.left, 112 / 2);
  }
}

TEST_F(FreeTypeGlyphs, LatinGlyphsSitOnTheBaselineAndBoldWidens) {
  const Drawn a = Draw("DejaVu Sans", U'A', 80);
  const Drawn g = Draw("DejaVu Sans", U'g', 80);
  const Drawn bold = Draw("DejaVu Sans", U'A', 80, true);
  ASSERT_TRUE(a.ok && g.ok && bold.ok);
  // Rows grow downward, so a larger bottom means lower ink.
  EXPECT_GT(g.bottom, a.bottom);  // the descender goes below the baseline
  EXPECT_GT(bold.ink, a.ink);
}

TEST_F(FreeTypeGlyphs, ACharacterTheFaceLacksLeavesTheBitmapClear) {
  // Because the buffer starts at 7, zero ink and no failed range check mean draw_glyph must clear
  // the whole bitmap even when it returns false.
  const Drawn d = Draw("DejaVu Sans", U'\U0010FFFD', 40);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.ink, 0);
}

}  // namespace
}  // namespace corvane::text
