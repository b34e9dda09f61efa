// Scripts that would exhaust memory or read huge texts, and array sizes beyond 32 bits. Each run
// must end on its own with the expected error and its variable dump; the memory budget (a small
// value from the game's corvane.ini here) is what stops the scripts that ask for too much.
#include <filesystem>
#include <fstream>

#include "e2e/e2e_support.h"
#include "resource/text_fields.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct ScriptCase {
  const char* what;
  const char* source;
  int budget_mb;              // 0: the default budget
  std::string data_file;      // written to data/big.txt when not empty
  int error;                  // the error the run reports, 0 for none
  const char* expected_1000;  // the first variable's value as JSON, or nullptr
  int64_t below_1001 = -1;    // when set, the second variable ends below it
};

GameRun RunCase(const ScriptCase& c) {
  GameRun run;
  const std::string dir = FreshGameDirForThisTest();
  run.assembled = testing::AssembleProject(c.source, dir, &run.assembler_error);
  if (!run.assembled) return run;
  if (c.budget_mb > 0) {
    std::ofstream(fs::path(dir) / "corvane.ini") << "memory_budget_mb = " << c.budget_mb << "\n";
  }
  if (!c.data_file.empty()) {
    fs::create_directories(fs::path(dir) / "data");
    std::ofstream(fs::path(dir) / "data/big.txt", std::ios::binary) << c.data_file;
  }
  return RunGameFolder(dir, 120);
}

TEST(HostileScripts, EndWithTheirErrorAndTheirDump) {
  const std::string commas(4 << 20, ',');
  const std::string long_lines = std::string(3 << 20, 'x') + "\n" + std::string(8, 'y') + "\n";
  const ScriptCase cases[] = {
      {"one array larger than the budget",
       "global int kept = 5\nglobal int big[1]\n*SYSTEM_START\nDIMINT big[4000000] 0\nEXIT\n", 16,
       "", 100010, "5"},
      {"arrays that together pass the budget",
       "global int kept = 5\nglobal int a[1]\nglobal int b[1]\nglobal int c[1]\n*SYSTEM_START\n"
       "DIMINT a[1000000] 0\nDIMINT b[1000000] 0\nDIMINT c[1000000] 0\nEXIT\n",
       16, "", 100010, "5"},
      {"texts that grow past the budget",
       "global int kept = 5\nglobal str t = \"x\"\nglobal str s[20000]\nglobal int i\n"
       "*SYSTEM_START\nLOOP 11\n  t += t\nLOOPEND\nLOOP 20000\n  s[i] = t\n  i += 1\nLOOPEND\n"
       "EXIT\n",
       16, "", 100010, "5"},
      {"texts appended past the budget",
       "global int kept = 5\nglobal str s[20000]\nglobal int i\nglobal int j\n*SYSTEM_START\n"
       "LOOP 20000\n  j = 0\n  LOOP 64\n    s[i] += \"0123456789abcdef0123456789abcdef\"\n"
       "    j += 1\n  LOOPEND\n  i += 1\nLOOPEND\nEXIT\n",
       16, "", 100010, "5"},
      {"tasks started past the budget",
       "global int kept = 5\nglobal int i\n*SYSTEM_START\nLOOP 100000\n"
       "  TASKSTART NAME=\"t\" + str(i) LABEL=*idle\n  i += 1\nLOOPEND\nEXIT\n*idle\nWAIT 1\n"
       "GOTO *idle\n",
       // The budget, not the task tree's own limit of 4094 children, stops the loop.
       4, "", 100010, "5", 4000},
      {"a variable re-declared within the budget again and again",
       "global int a[1]\nglobal int n\n*SYSTEM_START\nLOOP 200\n  DIMINT a[500000] 0\n  n += 1\n"
       "LOOPEND\nEXIT\n",
       16, "", 0, nullptr},
      {"millions of commas read into four elements",
       "global str f[4] = \"unchanged\"\n*SYSTEM_START\nFILEREAD NAME=\"data\\\\big.txt\" VAR=f\n"
       "EXIT\n",
       64, commas, 0, R"(["", "", "", ""])"},
      {"long lines read into two elements",
       "global str f[2]\n*SYSTEM_START\nFILECACHE NAME=\"data\\\\big.txt\" VAR=f\nEXIT\n", 64,
       long_lines, 0, nullptr},
      {"dimensions beyond 32 bits",
       "global int a[1, 1]\n*SYSTEM_START\nDIMINT a[4294967297, 4294967297] 0\nEXIT\n", 0, "",
       101100, nullptr},
      {"one dimension beyond 32 bits",
       "global str a[1]\n*SYSTEM_START\nDIMSTR a[4294967297] \"\"\nEXIT\n", 0, "", 101100, nullptr},
      {"a negative dimension beyond 32 bits",
       "global real a[1]\n*SYSTEM_START\nDIMREAL a[-4294967295] 0\nEXIT\n", 0, "", 101110, nullptr},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    const GameRun run = RunCase(c);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.result.end, engine::RunEnd::kNormal);
    EXPECT_LT(run.result.frames, 120) << "the run did not end on its own";
    EXPECT_EQ(run.ErrorId(), c.error) << run.ErrorText();
    if (c.expected_1000) {
      EXPECT_EQ(run.Var("1000"), json::parse(c.expected_1000));
    }
    if (c.below_1001 >= 0) {
      EXPECT_LT(run.Var("1001").get<int64_t>(), c.below_1001);
    }
  }
}

TEST(HostileScripts, LongLinesAreCutAndTheReadStopsWhenTheVariableIsFull) {
  int visits = 0;
  resource::ForEachLine(std::string(5000, 'x') + "\nb\nc\n", [&](std::string_view line) {
    ++visits;
    EXPECT_LE(line.size(), resource::kMaxLineLength);
    return visits < 2;
  });
  EXPECT_EQ(visits, 2);
  visits = 0;
  resource::ForEachField(std::string(1000, ',') + "\r\n",
                         [&](std::string_view) { return ++visits < 3; });
  EXPECT_EQ(visits, 3);
}

}  // namespace
}  // namespace corvane::e2e
