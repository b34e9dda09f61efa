// FONT and FONTINFO in compiled scripts, run headless with the fixed font set.
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/encoding.h"
#include "platform/fonts.h"

namespace corvane::text {
namespace {

// The count is an int64_t so it compares directly with the numbers in the dump, and so FACENUMBER
// arguments at the edge of the list can be built from it.
int64_t FixedFontCount() {
  return static_cast<int64_t>(platform::FixedFontSet().size());
}

// Variables are numbered from 1000 in the order the script declares them.
struct NamedRun {
  e2e::GameRun run;
  std::vector<std::string> names;
  // Looks the name up by its position in names and reads variable 1000 plus that position. An
  // unknown name fails the test, but a static null JSON is still returned so the caller always
  // gets a reference.
  const nlohmann::json& operator[](const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return run.Var(std::to_string(1000 + i));
    }
    ADD_FAILURE() << "no variable " << name;
    static const nlohmann::json none;
    return none;
  }
};

// The name is the word after the type. It runs to the end of the line, so a declaration must end
// right after its name: "global int aa\n" gives "aa", but "global int n = 42" would give "n = 42".
NamedRun RunScript(const std::string& source) {
  NamedRun out;
  size_t pos = 0;
  while ((pos = source.find("global ", pos)) != std::string::npos) {
    const size_t name_start = source.find(' ', pos + 7) + 1;
    out.names.push_back(source.substr(name_start, source.find('\n', name_start) - name_start));
    // The next search starts inside this declaration, so the same "global " is not found again.
    pos = name_start;
  }
  out.run = e2e::RunGame(source);
  return out;
}

void ExpectCleanRun(const e2e::GameRun& run) {
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
}

// No FONT command runs first, so every FONTINFO reads slot 0 as it starts. count is compared with
// the fixed set itself, so the check holds whatever fonts that set holds.
TEST(FontScripts, SlotsStartWithTheirDefaults) {
  NamedRun run = RunScript(R"(global int aa
global int c1
global int c2
global int kind
global int variant
global int opaque
global int size
global int cell
global int bold
global int count
global int zero
global str name
global int nonjp
*SYSTEM_START
FONTINFO RESULT=aa ANTIALIAS=1
FONTINFO RESULT=c1 COLOUR1=1
FONTINFO RESULT=c2 COLOUR2=1
FONTINFO RESULT=kind GRADIENTKIND=1
FONTINFO RESULT=variant GRADIENTVARIANT=1
FONTINFO RESULT=opaque OPAQUECELL=1
FONTINFO RESULT=size SIZE=1
FONTINFO RESULT=cell CELLHEIGHT=1
FONTINFO RESULT=bold BOLD=1
FONTINFO RESULT=count FONTCOUNT=1
FONTINFO RESULT=zero ZERO=1
FONTINFO RESULT=name FONTNAME=1
FONTINFO RESULT=nonjp NONJAPANESE=1
EXIT
)");
  ExpectCleanRun(run.run);
  const std::vector<std::pair<const char*, int64_t>> expected = {
      {"aa", 1},      {"c1", 0xFFFFFF}, {"c2", 0xFFFFFF}, {"kind", 1},
      {"variant", 0}, {"opaque", 0},    {"size", 20},     {"cell", 20},
      {"bold", 0},    {"zero", 0},      {"nonjp", 0},     {"count", FixedFontCount()},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(run[name], value) << name;
  EXPECT_EQ(run["name"], "ＭＳ ゴシック");
}

// Each property takes the operator and is clamped (the argument itself must pass its range
// check); the slot argument leaves slot 0 alone.
TEST(FontScripts, PropertiesTakeOperatorsAndAreClamped) {
  // lines run before the read, and selector names the property that FONTINFO writes into v.
  // Clamping traced: 250+10 gives 256; 5-200 gives 0; 0x123456+0xFFFFFF gives 0xFFFFFF; 0x123456/2
  // is 0x091A2B; 2*5 gives 8; 1+1000 gives 255; a COLOUR2 of 5-100 floors at -1.
  struct Case {
    const char* lines;
    const char* selector;
    int64_t value;
  } cases[] = {
      {"FONT SIZE=30", "SIZE", 30},
      {"FONT SIZE=250\nFONT SIZE+=10", "SIZE", 256},
      {"FONT SIZE=7\nFONT SIZE*=3", "SIZE", 21},
      {"FONT CELLHEIGHT=5\nFONT CELLHEIGHT-=200", "CELLHEIGHT", 0},
      {"FONT COLOUR1=0x123456\nFONT COLOUR1+=0xFFFFFF", "COLOUR1", 0xFFFFFF},
      {"FONT COLOUR1=0x123456\nFONT COLOUR1/=2", "COLOUR1", 0x091A2B},
      {"FONT COLOUR2=-1", "COLOUR2", -1},
      {"FONT COLOUR2=5\nFONT COLOUR2-=100", "COLOUR2", -1},
      {"FONT GRADIENTKIND=2\nFONT GRADIENTKIND*=5", "GRADIENTKIND", 8},
      {"FONT GRADIENTVARIANT=3\nFONT GRADIENTVARIANT/=0", "GRADIENTVARIANT", 3},
      {"FONT ANTIALIAS=0", "ANTIALIAS", 0},
      {"FONT ANTIALIAS+=1000", "ANTIALIAS", 255},
      {"FONT BOLD=1", "BOLD", 1},
      {"FONT OPAQUECELL=1\nFONT OPAQUECELL+=1", "OPAQUECELL", 1},
      {"FONT BOLD-=1", "BOLD", 0},
      {"FONT SLOT=3 SIZE=40", "SIZE", 20},
      {"FONT SLOT=0 SIZE=41", "SIZE", 41},
      {"FONT SLOT=7 BOLD=1\nFONT SIZE=12", "SIZE", 12},  // back on slot 0 afterwards
  };
  // Each case is a fresh run, so no property carries over from the case before.
  for (const Case& c : cases) {
    NamedRun run = RunScript(std::string("global int v\n*SYSTEM_START\n") + c.lines +
                             "\nFONTINFO RESULT=v " + c.selector + "=1\nEXIT\n");
    ExpectCleanRun(run.run);
    EXPECT_EQ(run["v"], c.value) << c.lines;
  }
}

// FACENAME must match a whole name, so "IPA" alone leaves IPA明朝 in place. FACENUMBER counts from
// 1, so the count itself picks the last face. FONTINFO with FONTNUMBER reads face n of the list
// whatever face is current.
TEST(FontScripts, FacesAreChosenByNumberOrExactName) {
  const std::string last = std::to_string(FixedFontCount());
  NamedRun run = RunScript(R"(global str by_name
global str kept
global str numbered
global str queried
global str stepped
global int latin
global int japanese
*SYSTEM_START
FONT FACENAME="IPA明朝"
FONTINFO RESULT=by_name FONTNAME=1
FONT FACENAME="IPA"
FONTINFO RESULT=kept FONTNAME=1
FONT FACENUMBER=)" + last + R"(
FONTINFO RESULT=numbered FONTNAME=1
FONTINFO RESULT=queried FONTNUMBER=1 FONTNAME=1
FONT FACENUMBER=1
FONT FACENUMBER+=1
FONTINFO RESULT=stepped FONTNUMBER=2 FONTNAME=1
FONT FACENAME="DejaVu Sans"
FONTINFO RESULT=latin NONJAPANESE=1
FONTINFO RESULT=japanese FONTNUMBER=1 NONJAPANESE=1
EXIT
)");
  ExpectCleanRun(run.run);
  // The dump holds UTF-8 while the set's names are CP932, so each expected name goes through
  // Cp932ToUtf8Lossy.
  const std::vector<platform::FontFamily> fonts = platform::FixedFontSet();
  EXPECT_EQ(run["by_name"], "IPA明朝");
  EXPECT_EQ(run["kept"], "IPA明朝");
  EXPECT_EQ(run["numbered"], platform::Cp932ToUtf8Lossy(fonts.back().name));
  EXPECT_EQ(run["queried"], platform::Cp932ToUtf8Lossy(fonts.front().name));
  EXPECT_EQ(run["stepped"], platform::Cp932ToUtf8Lossy(fonts[1].name));
  EXPECT_EQ(run["latin"], 1);
  EXPECT_EQ(run["japanese"], fonts.front().non_japanese);
}

TEST(FontScripts, OutOfRangeSlotsAndFaceNumbersStopTheRun) {
  const std::string above = std::to_string(FixedFontCount() + 1);
  const std::string limit = std::to_string(FixedFontCount());
  const e2e::ErrorCase cases[] = {
      {"face number 0", "FONT FACENUMBER=0", 101010, "FACENUMBER"},
      {"face number past the list", nullptr, 101240, nullptr},
      {"face number stepped past the list", nullptr, 101240, nullptr},
      {"info font number 0", "FONTINFO RESULT=v FONTNUMBER=0 FONTNAME=1", 101010, "FONTNUMBER"},
      {"info font number past the list", nullptr, 101240, nullptr},
      {"slot 8", "FONT SLOT=8 SIZE=10", 101000, "SLOT"},
      {"slot -1", "FONT SLOT=-1 SIZE=10", 101000, "SLOT"},
      {"size 257", "FONT SIZE=257", 101000, "SIZE"},
  };
  // These bodies depend on the font count, so they are built here at run time. The nullptr cases
  // take them in order, each expecting the number just past the list in its error text.
  const std::string past[] = {
      "FONT FACENUMBER=" + above,
      "FONT FACENUMBER=" + limit + "\nFONT FACENUMBER+=1",
      "FONTINFO RESULT=v FONTNUMBER=" + above + " FONTNAME=1",
  };
  int past_index = 0;
  for (e2e::ErrorCase c : cases) {
    std::string body;
    if (c.body) {
      body = c.body;
    } else {
      body = past[past_index++];
      // c is a per-case copy, so setting text_part leaves cases as it was. above outlives the
      // loop, so the pointer stays valid.
      c.text_part = above.c_str();
    }
    e2e::GameRun run = e2e::RunGame("global str v\n*SYSTEM_START\n" + body + "\nEXIT\n");
    SCOPED_TRACE(c.what);
    e2e::ExpectStoppedWith(run, c);
  }
}

// Metrics come from the real fonts: a fixed-pitch face advances by half the size for one byte
// and the size for two, with the cell height as height; a proportional face by its ink.
TEST(FontScripts, CharacterMetricsFollowThePitchOfTheFace) {
  NamedRun run = RunScript(R"(global int wide
global int narrow
global int high
global int empty
global int p_i
global int p_w
global int p_wide
*SYSTEM_START
FONT SIZE=28 CELLHEIGHT=30
FONTINFO RESULT=wide TEXT="あい" ADVANCE=1
FONTINFO RESULT=narrow TEXT="a" ADVANCE=1
FONTINFO RESULT=high TEXT="あ" HEIGHT=1
FONTINFO RESULT=empty TEXT="" ADVANCE=1
FONT FACENAME="ＭＳ Ｐゴシック"
FONTINFO RESULT=p_i TEXT="i" ADVANCE=1
FONTINFO RESULT=p_w TEXT="W" ADVANCE=1
FONTINFO RESULT=p_wide TEXT="漢" ADVANCE=1
EXIT
)");
  ExpectCleanRun(run.run);
  // Traced at SIZE=28: the two-character "あい" reads 28, one double-byte advance; "a" reads 14; the
  // height is CELLHEIGHT, 30.
  EXPECT_EQ(run["wide"], 28);
  EXPECT_EQ(run["narrow"], 14);
  EXPECT_EQ(run["high"], 30);
  EXPECT_EQ(run["empty"], 0);
  // The proportional face's widths come from the font files, so only bounds are checked: "i"
  // narrower than "W", and both "W" and "漢" no wider than the size of 28.
  const int64_t i = run["p_i"].get<int64_t>();
  const int64_t w = run["p_w"].get<int64_t>();
  const int64_t wide = run["p_wide"].get<int64_t>();
  EXPECT_GE(i, 4);
  EXPECT_LT(i, w);
  EXPECT_LE(w, 28);
  EXPECT_GT(wide, 20);
  EXPECT_LE(wide, 28);
}

}  // namespace
}  // namespace corvane::text
