// VAROP in compiled scripts: number-text conversion, substrings and deletions, width and case
// conversions, array edits and their refusals, re-initialisation, and the errors that stop a run.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

#include "varutil_support.h"

namespace corvane::varutil_test {
namespace {

using nlohmann::json;

struct ScriptCase {
  const char* what;
  const char* globals;
  const char* body;
  // expected maps variable names to their values after the run. Variables it does not name are not
  // checked.
  json expected;  // variables by name
};

void ExpectVariables(const UtilityRun& run, const json& expected) {
  // An ASSERT here returns from this helper only. A failed assembly skips the variable checks, but
  // the calling test goes on.
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  for (const auto& [name, value] : expected.items()) EXPECT_EQ(run[name], value) << name;
}

TEST(VarOpScripts, ConvertsBetweenNumbersAndTexts) {
  // The direction follows the types. A number into a text is formatted, and a real gets six
  // decimals, "1.500000". A text into a number is parsed, including "0x" hexadecimal. A real text
  // into an integer truncates toward zero: -3.75 becomes -3. A hexadecimal text that fails leaves
  // n at 5 with error id 0, and the next line still runs.
  const ScriptCase cases[] = {
      {"integer to text",
       "global int n = -42\nglobal str t\n",
       "VAROP SRC=n DST=t CONVERT=1",
       {{"t", "-42"}}},
      {"real to text",
       "global real r = 1.5\nglobal str t\n",
       "VAROP SRC=r DST=t CONVERT=1",
       {{"t", "1.500000"}}},
      {"text to real",
       "global str t = \"3.25\"\nglobal real r\n",
       "VAROP SRC=t DST=r CONVERT=1",
       {{"r", 3.25}}},
      {"hexadecimal text",
       "global str t = \"0x1F\"\nglobal int n\n",
       "VAROP SRC=t DST=n CONVERT=1",
       {{"n", 31}}},
      {"a real text into an integer truncates",
       "global str t = \"-3.75\"\nglobal int n\n",
       "VAROP SRC=t DST=n CONVERT=1",
       {{"n", -3}}},
      {"an integer text into a real",
       "global str t = \"12\"\nglobal real r\n",
       "VAROP SRC=t DST=r CONVERT=1",
       {{"r", 12.0}}},
      {"array elements",
       "global str t[2]\nglobal int n[3]\n",
       "t[1] = \"77\"\nVAROP SRC=t[1] DST=n[2] CONVERT=1",
       {{"n", {0, 0, 77}}}},
      {"a failing hexadecimal text ends the command without a message",
       "global str t = \"0xZZ\"\nglobal int n = 5\nglobal int after\n",
       "VAROP SRC=t DST=n CONVERT=1\nafter = 1",
       {{"n", 5}, {"after", 1}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVariables(RunScript(c.globals, c.body), c.expected);
  }
}

TEST(VarOpScripts, CutsTextsByCharacters) {
  const char* globals = "global str s = \"abcdef\"\nglobal str d\nglobal str j = \"あいうえお\"\n";
  // START is 1-based and counted in characters, as is LENGTH, so START=2 LENGTH=2 on あいうえお gives
  // いう. A missing LENGTH yields an empty text, and a START below 1 is taken as 1. Without DST the
  // result replaces SRC. DELETE with START=1 LENGTH=2 removes "ab", leaving cdef in d while s
  // keeps abcdef.
  const ScriptCase cases[] = {
      {"substring", globals, "VAROP SRC=s DST=d SUBSTR=1 START=2 LENGTH=3", {{"d", "bcd"}}},
      {"double-byte characters count once",
       globals,
       "VAROP SRC=j DST=d SUBSTR=1 START=2 LENGTH=2",
       {{"d", "いう"}}},
      {"no length takes nothing",
       globals,
       "d = \"x\"\nVAROP SRC=s DST=d SUBSTR=1 START=2",
       {{"d", ""}}},
      {"a start below 1 is the first character",
       globals,
       "VAROP SRC=s DST=d SUBSTR=1 START=-5 LENGTH=2",
       {{"d", "ab"}}},
      {"up to the last character",
       globals,
       "VAROP SRC=s DST=d SUBSTR=1 START=4 LENGTH=3",
       {{"d", "def"}}},
      {"without a destination the source changes",
       globals,
       "VAROP SRC=s SUBSTR=1 START=3 LENGTH=2",
       {{"s", "cd"}}},
      {"delete",
       globals,
       "VAROP SRC=s DST=d DELETE=1 START=1 LENGTH=2",
       {{"d", "cdef"}, {"s", "abcdef"}}},
      {"delete without a length keeps the text",
       globals,
       "VAROP SRC=s DELETE=1 START=3",
       {{"s", "abcdef"}}},
      {"delete double-byte characters",
       globals,
       "VAROP SRC=j DELETE=1 START=2 LENGTH=3",
       {{"j", "あお"}}},
      {"delete the last character",
       globals,
       "VAROP SRC=s DELETE=1 START=6 LENGTH=1",
       {{"s", "abcde"}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVariables(RunScript(c.globals, c.body), c.expected);
  }
}

TEST(VarOpScripts, ConvertsWidthAndCaseIntoTheDestination) {
  // The ASCII forms walk with the engine's double-byte rule, which takes most half-width
  // katakana for lead bytes, so their text has none.
  const char* globals = "global str k = \"Abｱ漢ａＢ\"\nglobal str s = \"Ab漢ａＢ\"\nglobal str d\n";
  // UPPER and LOWER also change full-width letters (ａ to Ａ), while UPPERASCII and LOWERASCII leave
  // ａＢ alone. NARROW turns ア into ｱ and ａＢ into aB, and keeps 漢.
  const ScriptCase cases[] = {
      {"to full width", globals, "VAROP SRC=k DST=d WIDE=1", {{"d", "Ａｂア漢ａＢ"}}},
      {"to half width", globals, "VAROP SRC=k DST=d NARROW=1", {{"d", "Abｱ漢aB"}}},
      {"upper case", globals, "VAROP SRC=k DST=d UPPER=1", {{"d", "ABｱ漢ＡＢ"}}},
      {"lower case", globals, "VAROP SRC=k DST=d LOWER=1", {{"d", "abｱ漢ａｂ"}}},
      {"ASCII upper case", globals, "VAROP SRC=s DST=d UPPERASCII=1", {{"d", "AB漢ａＢ"}}},
      {"ASCII lower case", globals, "VAROP SRC=s DST=d LOWERASCII=1", {{"d", "ab漢ａＢ"}}},
      {"each conversion reads the source; the last given wins",
       globals,
       "VAROP SRC=s DST=d WIDE=1 LOWERASCII=1",
       {{"d", "ab漢ａＢ"}, {"s", "Ab漢ａＢ"}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVariables(RunScript(c.globals, c.body), c.expected);
  }
}

TEST(VarOpScripts, WidthConversionsStopAtTheTextLimit) {
  // 3000 characters become 6000 bytes at full width: cut to 4095 bytes, on a character boundary.
  const UtilityRun run =
      RunScript("global str s\nglobal str d\nglobal int n\nglobal int bytes\n",
                "LOOP 300\n  s += \"abcdefghij\"\nLOOPEND\n"
                "VAROP SRC=s DST=d WIDE=1\nVARINFO SRC=d VAR=n LENGTH=1\n"
                "VAROP SRC=d DST=s NARROW=1\nVARINFO SRC=s VAR=bytes LENGTH=1\n");
  // 4095 bytes hold 2047 full-width characters (4094 bytes); the odd last byte is dropped to keep
  // the boundary. NARROW then gives 2047 single-byte characters. LENGTH counts characters, so the
  // variable bytes also matches the byte count here.
  ExpectVariables(run, {{"n", 2047}, {"bytes", 2047}});
}

TEST(VarOpScripts, EditsOneDimensionalArrays) {
  const char* ints = "global int a[4]\nglobal int b[10]\n";
  const char* fill = "a[0] = 1\na[1] = 2\na[2] = 3\na[3] = 4\n";
  const char* texts = "global str t[3]\n";
  const char* fill_texts = "t[0] = \"x\"\nt[1] = \"y\"\nt[2] = \"z\"\n";
  const std::string f(fill), ft(fill_texts);
  struct Case {
    const char* what;
    const char* globals;
    std::string body;
    json expected;
  };
  // RESIZE sets the size or applies +=, -=, *= or /= to the current size. New elements are 0, 0.0
  // or an empty text. For example, 4 - 3 = 1 gives [1], and *3 gives [1, 0, 0]; 4 / 2 = 2, then /0
  // keeps 2. INSERT at k shifts elements up, drops the last and puts 0 at k. REMOVE shifts down
  // and clears the last. Indexes beyond the end act on the last element, and negative ones do
  // nothing. In one command the order is resize, insert, remove: [1,2,3,4,0], then [0,1,2,3,4],
  // then [0,1,2,3,0].
  const Case cases[] = {
      {"grow by 5",
       ints,
       "b[] = 7\nVAROP SRC=b[] RESIZE+=5",
       {{"b", {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0}}}},
      {"set the size", ints, f + "VAROP SRC=a[] RESIZE=2", {{"a", {1, 2}}}},
      {"shrink and multiply",
       ints,
       f + "VAROP SRC=a[] RESIZE-=3\nVAROP SRC=a[] RESIZE*=3",
       {{"a", {1, 0, 0}}}},
      {"divide; by 0 keeps the size",
       ints,
       f + "VAROP SRC=a[] RESIZE/=2\nVAROP SRC=a[] RESIZE/=0",
       {{"a", {1, 2}}}},
      {"texts grow with empty texts",
       texts,
       ft + "VAROP SRC=t[] RESIZE+=1",
       {{"t", {"x", "y", "z", ""}}}},
      {"reals", "global real r[2] = 1.5\n", "VAROP SRC=r[] RESIZE=3", {{"r", {1.5, 1.5, 0.0}}}},
      {"insert at 2", ints, f + "VAROP SRC=a[] INSERT=2", {{"a", {1, 2, 0, 3}}}},
      {"insert at 0", ints, f + "VAROP SRC=a[] INSERT=0", {{"a", {0, 1, 2, 3}}}},
      {"insert at the last index", ints, f + "VAROP SRC=a[] INSERT=3", {{"a", {1, 2, 3, 0}}}},
      {"insert beyond the end", ints, f + "VAROP SRC=a[] INSERT=99", {{"a", {1, 2, 3, 0}}}},
      {"insert at a negative index changes nothing",
       ints,
       f + "VAROP SRC=a[] INSERT=-1",
       {{"a", {1, 2, 3, 4}}}},
      {"remove at 1", ints, f + "VAROP SRC=a[] REMOVE=1", {{"a", {1, 3, 4, 0}}}},
      {"remove at 0", ints, f + "VAROP SRC=a[] REMOVE=0", {{"a", {2, 3, 4, 0}}}},
      {"remove beyond the end clears the last",
       ints,
       f + "VAROP SRC=a[] REMOVE=9",
       {{"a", {1, 2, 3, 0}}}},
      {"remove at a negative index changes nothing",
       ints,
       f + "VAROP SRC=a[] REMOVE=-2",
       {{"a", {1, 2, 3, 4}}}},
      {"text insert and remove",
       texts,
       ft + "VAROP SRC=t[] INSERT=1\nVAROP SRC=t[] REMOVE=0",
       {{"t", {"", "y", ""}}}},
      {"resize, insert and remove in one command",
       ints,
       f + "VAROP SRC=a[] RESIZE+=1 INSERT=0 REMOVE=4",
       {{"a", {0, 1, 2, 3, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVariables(RunScript(c.globals, c.body), c.expected);
  }
}

TEST(VarOpScripts, RefusedArrayEditsShowAMessageAndYield) {
  struct Case {
    const char* what;
    const char* globals;
    const char* edit;
    const char* message;
  };
  const char* ints = "global int a[10]\nglobal int grid[2, 2]\n";
  // RESIZE-=10 on ten elements asks for size 0 and is refused like a negative size. grid is
  // two-dimensional, so resize, insert and remove on it are all refused.
  const Case cases[] = {
      {"a size of 0", ints, "VAROP SRC=a[] RESIZE-=10", "変更後の配列サイズが不正です。"},
      {"a negative size", ints, "VAROP SRC=a[] RESIZE=-1", "変更後の配列サイズが不正です。"},
      {"resizing two dimensions", ints, "VAROP SRC=grid[] RESIZE=8",
       "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"},
      {"inserting into two dimensions", ints, "VAROP SRC=grid[] INSERT=0",
       "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"removing from two dimensions", ints, "VAROP SRC=grid[] REMOVE=0",
       "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string globals = std::string(c.globals) + "global int before\nglobal int after\n";
    const std::string body =
        std::string("a[9] = 5\nbefore = sys_frame\n") + c.edit + "\nafter = sys_frame\n";
    const UtilityRun run = RunScript(globals, body);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 0) << run.error_text;
    // A refusal sets no error id and shows exactly one dialog containing the case's message.
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_NE(run.dialogs[0].find(c.message), std::string::npos) << run.dialogs[0];
    // The command gave up the rest of its frame and the script went on in the next one.
    EXPECT_EQ(run["after"].get<int64_t>(), run["before"].get<int64_t>() + 1);
    EXPECT_EQ(run["a"].size(), 10u);
    EXPECT_EQ(run["a"][9], 5);
  }
}

TEST(VarOpScripts, ErrorsStopTheRun) {
  struct Case {
    const char* what;
    const char* body;
    int error;
  };
  // Substring starts run from 1 to 6 on "abcdef": START=7 is past the end and gives 120010.
  // START=5 LENGTH=3 needs characters 5 to 7, which gives 120020. DELETE past the end and DELETE
  // beyond what remains likewise get their own ids.
  const Case cases[] = {
      {"substring start one past the end", "VAROP SRC=s DST=d SUBSTR=1 START=7 LENGTH=0", 120010},
      {"substring start far past the end", "VAROP SRC=s DST=d SUBSTR=1 START=99", 120010},
      {"substring longer than the text", "VAROP SRC=s DST=d SUBSTR=1 START=5 LENGTH=3", 120020},
      {"substring of an empty text", "VAROP SRC=e DST=d SUBSTR=1 START=2", 120010},
      {"delete start past the end", "VAROP SRC=s DELETE=1 START=7 LENGTH=1", 120110},
      {"delete more than remains", "VAROP SRC=s DELETE=1 START=2 LENGTH=6", 120120},
      {"text edit of a number", "VAROP SRC=n DST=d SUBSTR=1 START=1 LENGTH=1", 108220},
      {"text edit into a number", "VAROP SRC=s DST=n UPPER=1", 108220},
      {"conversion without a destination", "VAROP SRC=s UPPER=1", 101140},
      {"number to number", "VAROP SRC=n DST=r CONVERT=1", 108200},
      {"text to text", "VAROP SRC=s DST=d CONVERT=1", 108200},
      {"a text that is no number", "s = \"12a\"\nVAROP SRC=s DST=n CONVERT=1", 108210},
      {"a number conversion without a destination", "VAROP SRC=n CONVERT=1", 101140},
      {"an array above 4,000,000 elements", "VAROP SRC=a[] RESIZE=4000001", 101100},
  };
  const char* globals =
      "global str s = \"abcdef\"\nglobal str e\nglobal str d = \"kept\"\nglobal int n = 3\n"
      "global real r\nglobal int a[2]\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UtilityRun run = RunScript(globals, c.body);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, c.error) << run.error_text;
    EXPECT_NE(run.error_text.find("main.qvs"), std::string::npos) << run.error_text;
    // d must keep "kept" in every case, so no failing command writes its destination.
    EXPECT_EQ(run["d"], "kept");
    // s keeps its six bytes except in the case that first assigns "12a", which leaves three.
    EXPECT_EQ(run["s"].get<std::string>().size(), c.error == 108210 ? 3u : 6u);
  }
}

// Sets the class byte of the declarations of the given variables in qvbin/qvv.qbn: 8 bytes,
// a count, then per declaration scope, class, script, variable, type, dimension count, the
// dimensions and the initial value (8 bytes, or a length and an expression for texts).
void SetDeclarationClasses(const std::string& dir, const std::map<uint16_t, uint8_t>& classes) {
  const std::string path = dir + "/qvbin/qvv.qbn";
  std::ifstream in(path, std::ios::binary);
  // The whole compiled file is read into memory, patched in place and written back.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Reads a little-endian 16-bit value. bytes.at throws std::out_of_range if a declaration runs
  // past the end of the data.
  const auto u16 = [&](size_t at) { return uint16_t(bytes.at(at) | bytes.at(at + 1) << 8); };
  // The first declaration starts at byte 10: 8 leading bytes, then the 2-byte count at 8.
  size_t pos = 10;
  for (uint16_t count = u16(8), i = 0; i < count; ++i) {
    const uint16_t variable = u16(pos + 4);
    const uint8_t type = bytes.at(pos + 6);
    if (auto found = classes.find(variable); found != classes.end()) {
      // The class is at offset 1 of the declaration; the variable number at 4, the type at 6 and
      // the dimension count at 7 are read above.
      bytes.at(pos + 1) = found->second;
    }
    // Each declaration has 8 fixed bytes plus 4 per dimension. A one-dimensional int takes 8 + 4 +
    // 8 = 20 bytes in all.
    pos += 8 + 4 * size_t(bytes.at(pos + 7));
    // Type 3 (text) stores a 2-byte length followed by that many bytes of expression. Other types
    // store 8 bytes.
    pos += type == 3 ? 2 + u16(pos) : 8;
  }
  // trunc replaces the old contents, so the patched bytes are the whole file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(VarOpScripts, ReinitialisesTheGlobalsTheMasksSelect) {
  // Variables 1000.. in declaration order; classes are set in the compiled file below.
  const char* globals =
      "global int i1 = 1\nglobal int i2 = 2\nglobal real r1 = 1.5\nglobal str s3 = \"init\"\n"
      "global int plain[2] = 9\n";
  const char* body =
      "i1 = 10\ni2 = 20\nr1 = 10.5\ns3 = \"changed\"\nplain[] = 0\n"
      "VAROP REINIT=1 REINITINT1=1 REINITREAL2=1 REINITSTR3=1";
  std::string error;
  // The script is only assembled here. An empty folder path means failure, and error says why.
  const std::string dir = AssembleScript(globals, body, &error);
  ASSERT_FALSE(dir.empty()) << error;
  // i1 class 1 (selected by REINITINT1), i2 class 2 (not selected), r1 class 1 (the real mask
  // selects class 2 only), s3 class 3 (selected), plain class 0 (always applied).
  SetDeclarationClasses(dir, {{1000, 1}, {1001, 2}, {1002, 1}, {1003, 3}});
  const UtilityRun run = RunGameFolder(dir);
  // i1 and s3 are reset, i2 and r1 keep their assigned values, and plain, of class 0, returns to
  // 9, 9.
  ExpectVariables(run, {{"i1", 1}, {"i2", 20}, {"r1", 10.5}, {"s3", "init"}, {"plain", {9, 9}}});
}

}  // namespace
}  // namespace corvane::varutil_test
