// System variables read and written by compiled scripts run headless: the values they hand out,
// their write rules, the errors of assignments without a rule, and the parameters and results of
// GOSUB levels.
#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

// Global variable i in declaration order (numbered from 1000).
const json& Global(const GameRun& run, int i) {
  // Globals are numbered from 1000 in declaration order, so Global(run, 0) reads key "1000" of the
  // dump.
  return run.dump["variables"][std::to_string(1000 + i)];
}

// Runs globals + "*SYSTEM_START" + body + "EXIT" and expects no error.
GameRun RunChecked(const std::string& globals, const std::string& body, int64_t frames = 600) {
  // The body follows the SYSTEM_START label and is closed by EXIT; frames is passed on to RunGame
  // unchanged.
  return RunGame(globals + "*SYSTEM_START\n" + body + "EXIT\n", frames);
}

// One read: the expression is assigned to a fresh global of the given type, and the dump must show
// expected.
struct ReadCase {
  const char* expression;
  const char* type;  // global type of the variable that receives it
  json expected;
};

// All cases run in one game at the top of SYSTEM_START, so sys_frame and sys_pass read 1.
// sys_char[321] must read the same "A" as index 65, which is 256 lower, while index 256 itself
// gives the empty string.
TEST(SystemVariableScripts, ReadsGiveTheRuntimeValues) {
  const ReadCase cases[] = {
      {"sys_pi", "real", 3.141592653589793},
      {"@8", "int", 0},
      {"@49", "int", 999},
      {"@143", "int", 0},
      {"sys_version", "int", 555},
      {"sys_build", "int", 0},
      {"sys_os_version", "int", 255},
      {"sys_directx_version", "int", 0},
      {"sys_sound_on", "int", 1},
      {"sys_developer_mode", "int", 0},
      {"sys_gpu", "int", 0},
      {"sys_display_width", "int", 1920},
      {"sys_display_height", "int", 1080},
      {"sys_color_depth", "int", 32},
      {"sys_char[65]", "str", "A"},
      {"sys_char[321]", "str", "A"},
      {"sys_char[256]", "str", ""},
      {"sys_layer_path", "str", "W0"},
      {"sys_sound_folder", "str", "S0"},
      {"sys_menu_folder", "str", "M0"},
      {"sys_task_path", "str", ""},
      {"sys_task_name", "str", "SYSTEM"},
      {"sys_top_task_count", "int", 2},
      {"sys_arg_count", "int", 0},
      {"sys_args[3]", "str", ""},
      {"sys_file_count", "int", 0},
      {"sys_message", "str", ""},
      {"sys_loop_pass", "int", 0},
      {"sys_frame", "int", 1},
      {"sys_pass", "int", 1},
      {"sys_last_key", "int", 0},
      {"sys_maximize_request", "int", 0},
      {"param_int[1]", "int", 0},
      {"result_str[1]", "str", ""},
      {"task_int[1]", "int", 0},
      // The named-key table of the command definitions: named key 3 is key-table index 4.
      {"@418", "int", 4},
      {"@543[1]", "int", 384 + 36 + 0},
      {"@546[15]", "int", 384 + 36 * 15 + 3},
      {"@547[33]", "int", 388 + 36 + 1},
      {"@547[511]", "int", 388 + 36 * 15 + 31},
  };
  // Each case becomes global v<n> plus one assignment line, all in one script; expected is keyed
  // by the same dump number, 1000 + n.
  std::string globals, body;
  json expected = json::object();
  int n = 0;
  for (const ReadCase& c : cases) {
    const std::string name = "v" + std::to_string(n);
    globals += std::string("global ") + c.type + " " + name + "\n";
    body += name + " = " + c.expression + "\n";
    expected[std::to_string(1000 + n)] = c.expected;
    ++n;
  }
  GameRun run = RunChecked(globals, body);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  for (int i = 0; i < n; ++i) {
    const std::string key = std::to_string(1000 + i);
    // A mismatch names the expression, since the dump keys alone are only numbers.
    EXPECT_EQ(run.dump["variables"][key], expected[key]) << cases[i].expression;
  }
}

TEST(SystemVariableScripts, MachineFactsPathsAndTimeHaveTheirShape) {
  // Eleven globals, read back by declaration index 0 to 10.
  GameRun run = RunChecked(
      "global int total\nglobal int used\nglobal int avail\nglobal str program\n"
      "global str base\nglobal str appdata\nglobal str documents\nglobal int year\n"
      "global int month\nglobal int start_year\nglobal int weekday\n",
      "total = sys_memory_total\nused = sys_memory_load\navail = sys_memory_free\n"
      "program = sys_program_folder\nbase = sys_base_folder\nappdata = sys_appdata_folder\n"
      "documents = sys_documents_folder\nyear = sys_time[0]\nmonth = sys_time[1]\n"
      "start_year = sys_time[8]\nweekday = sys_time[3]\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  const int64_t total = Global(run, 0).get<int64_t>();
  EXPECT_GT(total, 0);
  // Total memory must fit in 32 bits.
  EXPECT_LE(total, 0xFFFFFFFFll);
  // sys_memory_load is checked as a percentage from 0 to 100.
  EXPECT_GE(Global(run, 1).get<int64_t>(), 0);
  EXPECT_LE(Global(run, 1).get<int64_t>(), 100);
  // Free memory is bounded by the total just read.
  EXPECT_LE(Global(run, 2).get<int64_t>(), total);
  // Script paths: "\" separators, the program and base folders ending in one.
  const std::string program = Global(run, 3).get<std::string>();
  EXPECT_EQ(program.find('/'), std::string::npos) << program;
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '\\');
  // The program folder must contain the test's own name followed by a backslash.
  EXPECT_NE(program.find("MachineFactsPathsAndTimeHaveTheirShape\\"), std::string::npos);
  // The base folder equals the program folder in this run.
  EXPECT_EQ(Global(run, 4), Global(run, 3));
  for (int user_folder : {5, 6}) {
    const std::string path = Global(run, user_folder).get<std::string>();
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    EXPECT_FALSE(path.empty()) << user_folder;
  }
  // The headless wall clock starts at 2023-11-14 22:13:20 UTC: November 14 or 15 anywhere.
  EXPECT_EQ(Global(run, 7), 2023);
  EXPECT_EQ(Global(run, 8), 11);
  // sys_time[8] must hold the same year as sys_time[0].
  EXPECT_EQ(Global(run, 9), 2023);
  // Either of two weekday values is accepted, because the local time zone decides which day it is.
  EXPECT_TRUE(Global(run, 10) == 2 || Global(run, 10) == 3) << Global(run, 10);
}

// Global declarations are evaluated after the system variables are bound, so an initial value
// may read one.
TEST(SystemVariableScripts, DeclarationsReadSystemVariablesInTheirInitialValues) {
  // The initial value reads the system variable at declaration, the body reads it again later, and
  // both results must match.
  GameRun run = RunChecked("global str program = sys_program_folder\nglobal str now\n",
                           "now = sys_program_folder\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_FALSE(Global(run, 0).get<std::string>().empty());
  EXPECT_EQ(Global(run, 0), Global(run, 1));
}

TEST(SystemVariableScripts, CountersAndClocksAdvanceWithFramesAndTime) {
  GameRun run = RunChecked(
      "global int f0\nglobal int f1\nglobal int p1\nglobal int c0\nglobal int c1\n"
      "global int g0\nglobal int g1\nglobal int same\nglobal int loop_pass\n",
      "f0 = sys_frame\nc0 = sys_clock[0]\ng0 = sys_clock[1]\n"
      "WAIT FRAME=2\n"
      "WAIT TIME=500\n"
      "f1 = sys_frame\np1 = sys_pass\nc1 = sys_clock[0]\ng1 = sys_clock[4]\n"
      "same = sys_game_clock - sys_clock[1]\n"
      "LOOP 5\n  IF sys_loop_pass == 3\n    loop_pass = sys_loop_pass\n  IFEND\nLOOPEND\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  const auto value = [&](int i) { return Global(run, i).get<int64_t>(); };
  // Between the two reads come a two-frame wait and a 500-unit time wait, and the test expects
  // sys_frame to rise by at least 3.
  EXPECT_GE(value(1), value(0) + 3);
  EXPECT_EQ(value(2), value(1));  // one pass per frame without re-runs
  const int64_t system_elapsed = value(4) - value(3);
  // The system clock must have advanced by at least the 500 waited for.
  EXPECT_GE(system_elapsed, 500);
  // Every game clock runs from start-up: it advanced by as much as the system clock.
  EXPECT_EQ(value(6) - value(5), system_elapsed);
  // sys_game_clock minus sys_clock[1] is 0, so both read the same clock.
  EXPECT_EQ(value(7), 0);
  // loop_pass is written only on the pass where sys_loop_pass equals 3.
  EXPECT_EQ(value(8), 3);
}

TEST(SystemVariableScripts, AssignmentsFollowEachNumbersRule) {
  struct WriteCase {
    const char* what;
    const char* statements;  // leave the result in r (int) or s (str)
    json r;
    json s;
  };
  // A compound write to sys_last_key stores only the right side, 5 rather than 8. 0x100000007
  // keeps 7 and 0x1FF keeps 255. In the counter-by-index case, element 0 stays 0, so the result is
  // 0 * 100 - 2. The joystick button case expects 11 * 1000 + 425, so @547[33] is index 425, the
  // same counter that @280[33] reads in the next case.
  const WriteCase cases[] = {
      {"last key ignores the operator", "sys_last_key = 3\nsys_last_key += 5\nr = sys_last_key\n",
       5, ""},
      {"last button keeps the low 32 bits", "sys_last_button = 0x100000007\nr = sys_last_button\n",
       7, ""},
      {"window request keeps the low byte", "sys_close_request = 0x1FF\nr = sys_close_request\n",
       255, ""},
      {"menu command", "sys_menu_command = -12\nr = sys_menu_command\n", -12, ""},
      {"file count", "sys_file_count = 3\nr = sys_file_count\n", 3, ""},
      {"a real without a write rule ignores the value", "sys_pi = 2.0\nr = sys_pi * 1000\n", 3141,
       ""},
      {"layer path", "sys_layer_path = \"W1/menu\"\ns = sys_layer_path\n", 0, "W1/menu"},
      {"menu folder", "sys_menu_folder = \"M2\"\ns = sys_menu_folder\n", 0, "M2"},
      {"message text replaced", "sys_message = \"hello\"\ns = sys_message\n", 0, "hello"},
      {"message kinds replaced", "sys_message_kinds = \"11E\"\ns = sys_message_kinds\n", 0, "11E"},
      {"a released key's counter takes a negative value", "@150 = -9\nr = sys_key_counter[4]\n", -9,
       ""},
      {"a released key's counter refuses a positive value", "@150 = -9\n@150 = 6\nr = @150\n", 0,
       ""},
      {"counter by index, element 0 ignored",
       "sys_key_counter[0] = -4\nsys_key_counter[7] = -2\nr = sys_key_counter[0] * 100 + "
       "sys_key_counter[7]\n",
       -2, ""},
      {"press count of a named key", "@284 = 9\nr = @284\n", 9, ""},
      {"joystick direction counter and index agree", "@277[1] = -7\nr = sys_key_counter[@544[1]]\n",
       -7, ""},
      {"joystick button press count and index agree",
       "@414[33] = 11\nr = @414[33] * 1000 + @547[33]\n", 11425, ""},
      {"joystick button counter by index", "sys_key_counter[425] = -3\nr = @280[33]\n", -3, ""},
      // The input sampling of the frame has already set the counter; the assignment leaves it.
      {"whole system variable target does nothing", "r = @151\nsys_key_counter[] = -5\nr -= @151\n",
       0, ""},
  };
  // Each case gets its own run, so r and s start unset for every case.
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = RunChecked("global int r\nglobal str s\n", c.statements);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
    // r is global 0 and s is global 1, in declaration order.
    EXPECT_EQ(Global(run, 0), c.r);
    EXPECT_EQ(Global(run, 1), c.s);
  }
}

TEST(SystemVariableScripts, StoredPathsNeverGrowPastTheirBuffer) {
  // The loop appends 300 characters, making a 301-character string before the assignment.
  GameRun run = RunChecked("global str s\n",
                           "s = \"W\"\nLOOP 300\n  s += \"x\"\nLOOPEND\n"
                           "sys_layer_path = s\ns = sys_layer_path\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The stored path keeps 255 characters: the "W" and 254 of the x's.
  EXPECT_EQ(Global(run, 0).get<std::string>(), "W" + std::string(254, 'x'));
}

// Each listed statement must stop the run with its own error before the line that follows it.
TEST(SystemVariableScripts, ForbiddenAssignmentsAndFileListReadsStopTheRun) {
  struct ErrorCase {
    const char* what;
    const char* statements;
    int error;
  };
  // "after = 1" is appended to every case, so a run that went on past the error would set global
  // 1.
  const ErrorCase cases[] = {
      {"integer without a write rule", "sys_time[0] = 1\n", 101150},
      {"frame counter", "sys_frame += 1\n", 101150},
      {"string without a write rule", "sys_sound_folder = \"S1\"\n", 101150},
      {"the task path is read-only here", "sys_task_path = \"a/\"\n", 101150},
      {"task parameters are read-only", "task_int[1] = 4\n", 101150},
      {"presence flags are read-only", "param_int_given[1] = 1\n", 101150},
      {"indirect write through a reference below 1000", "sys_ref_int[0] = 1\n", 108230},
      {"file list entry of an empty list", "s = sys_file_list[0]\n", 107010},
      {"file list entry beyond the stored entries", "sys_file_count = 2\ns = sys_file_list[1]\n",
       107010},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run =
        RunChecked("global str s\nglobal int after\n", std::string(c.statements) + "after = 1\n");
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    // ErrorId is compared with the case's id, and ErrorText explains a mismatch.
    EXPECT_EQ(run.ErrorId(), c.error) << run.ErrorText();
    EXPECT_EQ(Global(run, 1), 0) << "the run went on after the error";
  }
}

TEST(SystemVariableScripts, GosubLevelsSeeTheirParametersAndResults) {
  // p and pr collect what the callee sees, r, rr and rs what the caller gets back, and inner the
  // inner call's result.
  const char* globals =
      "global int p[12]\nglobal real pr[2]\nglobal str ps[2]\nglobal int r[6]\n"
      "global real rr\nglobal str rs[2]\nglobal int inner\n";
  const char* body = R"(
GOSUB *callee 2, 3, 1.5, "abc"
r[0] = result_int[1]
rr = result_real[1]
rs[0] = result_str[1]
rs[1] = result_str[2]
r[1] = result_given[0]
r[2] = result_given[3]
r[3] = result_int_given[1]
r[4] = result_str_given[2]
r[5] = param_given[0]
EXIT
*callee
p[0] = param_int[1]
p[1] = param_int[2]
p[3] = param_given[0]
p[4] = param_given[1]
p[5] = param_given[2]
p[6] = param_given[3]
p[7] = param_int_given[2]
p[8] = param_real_given[2]
p[9] = param_str_given[1]
ps[0] = param_str[1]
ps[1] = param_str[2]
param_int[1] += 10
param_int[3] = 99
p[2] = param_int[3]
param_real[1] *= 2
param_real[1] %= 2
pr[0] = param_real[1]
GOSUB *inner_callee INT2=5
inner = result_int[1]
p[10] = param_int[1]
pr[1] = param_real[1]
RETURN param_int[1], param_real[1] + 0.5, "done"
*inner_callee
p[11] = param_int_given[1] * 10 + param_int_given[2] + param_int[2] * 100 + param_int[1]
RETURN param_int[2] * 2
)";
  // The body brings its own EXIT, so it goes to RunGame directly rather than through RunChecked.
  GameRun run = RunGame(std::string(globals) + "*SYSTEM_START\n" + body);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // In the callee: given values, the presence flags of each kind up to its own count, nothing
  // beyond a count (read or written), and the real operators that apply.
  EXPECT_EQ(Global(run, 1000 - 1000), json({2, 3, 0, 1, 1, 1, 0, 1, 0, 1, 12, 501}));
  // pr holds 3.0 twice: 1.5 * 2 gives 3.0, the %= on a real leaves it, and the inner call leaves
  // it too.
  EXPECT_EQ(Global(run, 1001 - 1000), json({3.0, 3.0}));
  EXPECT_EQ(Global(run, 1002 - 1000), json({"abc", ""}));
  // inner is 10, the inner callee's 5 * 2.
  EXPECT_EQ(Global(run, 1006 - 1000), 10);
  // Back in the caller: the results, and the caller's own level has no parameters.
  EXPECT_EQ(Global(run, 1003 - 1000), json({12, 1, 0, 1, 0, 0}));
  // The returned real is 3.0 + 0.5.
  EXPECT_EQ(Global(run, 1004 - 1000), 3.5);
  EXPECT_EQ(Global(run, 1005 - 1000), json({"done", ""}));
}

// The command line as start-up keeps it: the program and at most 8 arguments, in code page 932.
TEST(SystemVariableScripts, CommandLineArgumentsAreKeptUpToEight) {
  const std::string dir = testing::FreshGameDir("SystemVariableScripts.CommandLine");
  std::string error;
  // The script text has newlines, so AssembleProject assembles it as main.qvs into this folder.
  ASSERT_TRUE(testing::AssembleProject(
      "global int count\nglobal str args[9]\n*SYSTEM_START\ncount = sys_arg_count\n"
      "LOOP 9\n  args[sys_loop_pass - 1] = sys_args[sys_loop_pass - 1]\nLOOPEND\nEXIT\n",
      dir, &error))
      << error;
  // Engine state is reset before and after the run, and the variable dump is taken in between.
  ResetEngineState();
  platform::HeadlessPlatform::Settings settings;
  settings.quiet = true;
  // This run passes its own quiet headless platform to RunProgram.
  platform::HeadlessPlatform headless(settings);
  engine::RunOptions options;
  options.game_folder = dir;
  options.take_instance_locks = false;
  options.max_frames = 10;
  // The program name plus ten arguments; only the program and the first eight arguments are kept,
  // so "9" and "10" are dropped.
  options.arguments = {"corvane", "1", "2", "3", "4", "5", "6", "\u3042", "8", "9", "10"};
  engine::RunProgram(headless, options);
  const json dump = json::parse(vm::VariableDumpJson());
  ResetEngineState();
  EXPECT_EQ(dump["error"], nullptr);
  // sys_arg_count is 8: it counts the kept arguments without the program name, which sits at
  // sys_args[0].
  EXPECT_EQ(dump["variables"]["1000"], 8);
  // The dump shows texts as UTF-8; the script saw the argument in code page 932.
  EXPECT_EQ(dump["variables"]["1001"],
            json({"corvane", "1", "2", "3", "4", "5", "6", "\u3042", "8"}));
}

}  // namespace
}  // namespace corvane::e2e
