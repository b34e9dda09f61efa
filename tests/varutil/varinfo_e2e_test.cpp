// VARINFO in compiled scripts: types, character classes and codes, dimensions, character
// counts, searches and the smallest text, and the errors that stop a run.
#include "varutil_support.h"

namespace corvane::varutil_test {
namespace {

using nlohmann::json;

// s holds three characters, the middle one double-byte. found starts as 7, 7, 7, and kFill makes
// it 3, 7, 7. out starts at -100, so a query that stores nothing leaves -100.
constexpr const char* kGlobals =
    "global int n\nglobal real x\nglobal str s = \"aあb\"\nglobal str j = \"あ\"\n"
    "global str e\nglobal int grid[2, 3]\nglobal int found[3] = 7\nglobal real reals[3]\n"
    "global str names[4]\nglobal int out = -100\nglobal real rout\nglobal str sout\n";
// names becomes b, a, c, a, a duplicate "a" that the smallest-text cases rely on. reals becomes 0,
// 0, 2.0.
constexpr const char* kFill =
    "found[0] = 3\nreals[2] = 2.0\n"
    "names[0] = \"b\"\nnames[1] = \"a\"\nnames[2] = \"c\"\nnames[3] = \"a\"\n";

TEST(VarInfoScripts, AnswerQuestionsAboutVariablesTextsAndArrays) {
  struct Case {
    const char* what;
    const char* query;
    json out;  // the value of "out" afterwards
  };
  // FIND gives the first match at or after FIRST, or -1. A FIRST below 0 searches from 0, and one
  // past the end finds nothing. FINDMIN keeps the first of equal texts: over b, a, c, a it gives
  // 1. From index 2 the candidates are c, a, giving 3, and FIRST=0 LAST=0 leaves only b at 0. DIM3
  // of a two-dimensional array gives 0.
  const Case cases[] = {
      {"type of an integer", "VARINFO SRC=n VAR=out TYPE=1", 1},
      {"type of a real", "VARINFO SRC=x VAR=out TYPE=1", 2},
      {"type of a text", "VARINFO SRC=s VAR=out TYPE=1", 3},
      {"the type comes first", "VARINFO SRC=s VAR=out TYPE=1 LENGTH=1", 3},
      {"class of a single-byte character", "VARINFO SRC=s VAR=out CHARCLASS=1", 1},
      {"class of a double-byte character", "VARINFO SRC=j VAR=out CHARCLASS=1", 2},
      {"dimension count", "VARINFO SRC=grid[] VAR=out DIMCOUNT=1", 2},
      {"size of dimension 2", "VARINFO SRC=grid[] VAR=out DIM2=1", 3},
      {"size of a dimension beyond the count", "VARINFO SRC=grid[] VAR=out DIM3=1", 0},
      {"characters of a text", "VARINFO SRC=s VAR=out LENGTH=1", 3},
      {"characters of an empty text", "VARINFO SRC=e VAR=out LENGTH=1", 0},
      {"find the first 7", "VARINFO SRC=found[] VAR=out FIND=1 FINDINT=7", 1},
      {"find from index 2", "VARINFO SRC=found[] VAR=out FIND=1 FINDINT=7 FIRST=2", 2},
      {"find nothing", "VARINFO SRC=found[] VAR=out FIND=1 FINDINT=9", -1},
      {"find from past the end", "VARINFO SRC=found[] VAR=out FIND=1 FINDINT=7 FIRST=5", -1},
      {"a negative first index searches from 0",
       "VARINFO SRC=found[] VAR=out FIND=1 FINDINT=3 FIRST=-4", 0},
      {"find a real", "VARINFO SRC=reals[] VAR=out FIND=1 FINDREAL=2", 2},
      {"find a text", "VARINFO SRC=names[] VAR=out FIND=1 FINDSTR=\"c\"", 2},
      {"find in a text, byte for byte", "VARINFO SRC=names[] VAR=out FIND=1 FINDSTR=\"C\"", -1},
      {"smallest text", "VARINFO SRC=names[] VAR=out FINDMIN=1", 1},
      {"smallest text from index 2", "VARINFO SRC=names[] VAR=out FINDMIN=1 FIRST=2", 3},
      {"smallest text of a range", "VARINFO SRC=names[] VAR=out FINDMIN=1 FIRST=0 LAST=0", 0},
      {"smallest text of a number array stores nothing", "VARINFO SRC=found[] VAR=out FINDMIN=1",
       -100},
      {"code of a double-byte character", "VARINFO SRC=j VAR=out CHARCODE=1", 0x82A0},
      {"code of a single-byte character", "VARINFO SRC=s VAR=out CHARCODE=1", 'a'},
      {"code of an empty text", "VARINFO SRC=e VAR=out CHARCODE=1", 0},
      {"each query given in turn: the last one stays",
       "VARINFO SRC=names[1] VAR=out FINDMIN=1 CHARCODE=1", 'a'},
      {"nothing asked", "VARINFO SRC=s VAR=out", -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // kFill is prepended so the arrays hold their values before the query runs.
    const UtilityRun run = RunScript(kGlobals, std::string(kFill) + c.query);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 0) << run.error_text;
    EXPECT_EQ(run["out"], c.out);
  }
}

TEST(VarInfoScripts, WritesIntoReals) {
  // LENGTH counts characters, and the count 3 is stored as the real 3.0 in a real destination.
  const UtilityRun run = RunScript(kGlobals, "VARINFO SRC=s VAR=rout LENGTH=1\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  EXPECT_EQ(run["rout"], 3.0);
}

TEST(VarInfoScripts, ErrorsStopTheRun) {
  struct Case {
    const char* what;
    const char* query;
    int error;
    const char* text_part;
  };
  // In every case out must stay -100, so no error case stores a partial result. text_part is
  // looked for in the error text: the query name in one case, the script file name in the others.
  const Case cases[] = {
      {"class of an empty text", "VARINFO SRC=e VAR=out CHARCLASS=1", 101450, "CHARCLASS"},
      {"class into a text", "VARINFO SRC=s VAR=sout CHARCLASS=1", 101140, "main.qvs"},
      {"characters of a number", "VARINFO SRC=n VAR=out LENGTH=1", 108220, "main.qvs"},
      {"type into a text", "VARINFO SRC=n VAR=sout TYPE=1", 101140, "main.qvs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UtilityRun run = RunScript(kGlobals, c.query);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, c.error) << run.error_text;
    EXPECT_NE(run.error_text.find(c.text_part), std::string::npos) << run.error_text;
    EXPECT_EQ(run["out"], -100);
  }
}

}  // namespace
}  // namespace corvane::varutil_test
