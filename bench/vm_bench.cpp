// Speed of the script VM against Lua 5.4, loop by loop, run as compiled scripts. Each loop is
// assembled from source and run headless through the whole program (start-up, the frame step,
// the task runner, the command handlers and the evaluator), once with n passes and once with 0;
// the difference divided by n is the time per pass. The same work runs in the lua5.4 interpreter
// in the same run, written as a Lua author would write it (local variables, numeric for, tables
// for arrays) and timed inside Lua with os.clock. Both sides compute a check value that must
// agree. Times are CPU times on both sides; on a shared machine compare the ratios.
//
// A few direct evaluator benchmarks on hand-built token bytes show the expression cost alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asm/game_folder.h"
#include "asm/project.h"
#include "engine/program.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "script/format/build_words.h"
#include "script/vm/evaluator.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"

namespace {

namespace fs = std::filesystem;

// CPU time of this thread: Lua's os.clock also counts CPU time, and the machines that run the
// benchmarks are often busy with other work.
double ThreadSeconds() {
  timespec t{};
  // The result is seconds plus nanoseconds scaled by 1e-9; for example, 2 s and 500,000,000 ns
  // give 2.5.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One case shared by the engine side and the Lua side; name keys the Results map and also names
// the game folders and the Lua file.
struct Loop {
  const char* name;
  // The n given to both sides, and the count used for items processed and for the per-pass
  // division.
  int64_t iterations;
  const char* declarations;  // after "global int n" and "global int check" (1000, 1001)
  const char* body;          // runs the n passes; sets check at the end
  const char* subroutines;   // labels after the program's EXIT
  const char* lua;           // the body of a Lua function of n returning the check value
};

// The vector is built once on first call and never changes, so the pointers main hands to
// RegisterBenchmark stay valid for the whole run.
const std::vector<Loop>& Loops() {
  static const std::vector<Loop> loops = {
      {"counted", 3000000, "global int x = 0\n",
       "LOOP n\n"
       "  x = x + sys_loop_pass * 3 % 7\n"
       "LOOPEND\n"
       "check = x\n",
       "",
       "local x = 0\n"
       "for i = 1, n do x = x + i * 3 % 7 end\n"
       "return x"},
      {"while", 3000000, "global int i = 0\nglobal int x = 0\n",
       "WHILE i < n\n"
       "  x = x + i * 3 % 7\n"
       "  i += 1\n"
       "WEND\n"
       "check = x\n",
       "",
       "local i, x = 0, 0\n"
       "while i < n do x = x + i * 3 % 7 i = i + 1 end\n"
       "return x"},
      {"array_rmw", 2000000, "global int a[100]\nglobal int j = 0\n",
       "LOOP n\n"
       "  j = sys_loop_pass % 100\n"
       "  a[j] += sys_loop_pass % 7\n"
       "LOOPEND\n"
       "check = a[7]\n",
       "",
       "local a = {}\n"
       "for k = 1, 100 do a[k] = 0 end\n"
       "for i = 1, n do local j = i % 100 + 1 a[j] = a[j] + i % 7 end\n"
       "return a[8]"},
      {"nested", 3000000, "global int x = 0\n",
       "LOOP n / 100\n"
       "  LOOP 100\n"
       "    x = x + sys_loop_pass\n"
       "  LOOPEND\n"
       "LOOPEND\n"
       "check = x\n",
       "",
       "local x = 0\n"
       "for o = 1, n // 100 do for i = 1, 100 do x = x + i end end\n"
       "return x"},
      {"if_chain", 2000000, "global int k = 0\nglobal int x = 0\n",
       "LOOP n\n"
       "  k = sys_loop_pass % 4\n"
       "  IF k == 0\n"
       "    x += 1\n"
       "  ELSEIF k == 1\n"
       "    x += 2\n"
       "  ELSEIF k == 2\n"
       "    x += 3\n"
       "  ELSE\n"
       "    x += 4\n"
       "  IFEND\n"
       "LOOPEND\n"
       "check = x\n",
       "",
       "local x = 0\n"
       "for i = 1, n do\n"
       "  local k = i % 4\n"
       "  if k == 0 then x = x + 1 elseif k == 1 then x = x + 2\n"
       "  elseif k == 2 then x = x + 3 else x = x + 4 end\n"
       "end\n"
       "return x"},
      {"gosub", 1000000, "global int x = 0\n",
       "LOOP n\n"
       "  GOSUB *add sys_loop_pass, 3\n"
       "  x = x + result_int[1]\n"
       "LOOPEND\n"
       "check = x\n",
       "*add\n"
       "RETURN param_int[1] * param_int[2]\n",
       "local function add(a, b) return a * b end\n"
       "local x = 0\n"
       "for i = 1, n do x = x + add(i, 3) end\n"
       "return x"},
      {"concat", 1000000, "global str t\nglobal int x = 0\n",
       "LOOP n\n"
       "  t = \"item\" + str(sys_loop_pass % 10)\n"
       "  IF t == \"item7\"\n"
       "    x += 1\n"
       "  IFEND\n"
       "LOOPEND\n"
       "check = x\n",
       "",
       "local x = 0\n"
       "for i = 1, n do\n"
       "  local t = 'item' .. tostring(i % 10)\n"
       "  if t == 'item7' then x = x + 1 end\n"
       "end\n"
       "return x"},
      // The three loops of the first round, kept for comparison.
      {"counting", 3000000, "global int i = 0\n",
       "WHILE i < n\n"
       "  i += 1\n"
       "WEND\n"
       "check = i\n",
       "",
       "local i = 0\n"
       "while i < n do i = i + 1 end\n"
       "return i"},
      {"array", 1000000,
       "global int a[100]\nglobal int i = 0\nglobal int j = 0\nglobal int s = 0\n",
       "WHILE i < n\n"
       "  j = i % 100\n"
       "  a[j] = (a[j] * 3 + i / 7 + 15 - (j & 15)) % 1000 + s % 13\n"
       "  s += a[j]\n"
       "  i += 1\n"
       "WEND\n"
       "check = s\n",
       "",
       "local a = {}\n"
       "for k = 1, 100 do a[k] = 0 end\n"
       "local s = 0\n"
       "for i = 0, n - 1 do\n"
       "  local j = i % 100\n"
       "  a[j + 1] = (a[j + 1] * 3 + i // 7 + 15 - (j & 15)) % 1000 + s % 13\n"
       "  s = s + a[j + 1]\n"
       "end\n"
       "return s"},
      {"strings", 1000000, "global str t\nglobal str u = \"x\"\nglobal int i = 0\n",
       "WHILE i < n\n"
       "  t = \"item\" + str(i % 10) + \"-\" + u\n"
       "  i += 1\n"
       "WEND\n"
       "check = i\n",
       "",
       "local u, t = 'x', ''\n"
       "for i = 0, n - 1 do t = 'item' .. tostring(i % 10) .. '-' .. u end\n"
       "return n"},
  };
  return loops;
}

std::string WorkDir() {
  // create_directories does nothing when the folder already exists, so every caller may call this
  // freely.
  fs::path dir = fs::path(CORVANE_BENCH_WORK_DIR);
  fs::create_directories(dir);
  return dir.string();
}

// --- the engine side -----------------------------------------------------------------------

std::string GameDir(const Loop& loop, int64_t n) {
  // For example, "while" with n 3000000 gives <work dir>/while_3000000, so the 0-pass and n-pass
  // programs assemble into separate folders.
  return (fs::path(WorkDir()) / (std::string(loop.name) + "_" + std::to_string(n))).string();
}

bool AssembleLoop(const Loop& loop, int64_t n) {
  // n and check are declared ahead of the loop's own globals, and RunEngine reads check back as
  // variable 1001. The body ends in EXIT, and any subroutines such as *add follow after it.
  const std::string source = "global int n = " + std::to_string(n) + "\nglobal int check = 0\n" +
                             loop.declarations + "*SYSTEM_START\n" + loop.body + "EXIT\n" +
                             loop.subroutines;
  corvane::assembler::ProjectSettings project;
  project.title = "bench";
  std::string error;
  const std::string dir = GameDir(loop, n);
  // Clearing the folder first keeps files from an earlier assembly out of this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // On failure the error goes to stderr and false comes back; BM_EngineLoop then marks the loop
  // failed.
  if (!corvane::assembler::AssembleToFolder(project, {{"main.qvs", source}}, dir, &error)) {
    std::fprintf(stderr, "%s: %s\n", loop.name, error.c_str());
    return false;
  }
  return true;
}

// seconds is thread CPU time for one RunProgram call. ok means no error was reported during that
// call.
struct EngineRun {
  double seconds = 0;
  int64_t check = 0;
  bool ok = false;
};

EngineRun RunEngine(const Loop& loop, int64_t n) {
  // RunProgram runs many times in one process, so script files, build words and error reporting
  // are reset first; AnyErrorReported then reflects only this run.
  corvane::script::ResetScriptFiles();
  corvane::script::ResetBuildWords();
  corvane::runtime::ResetErrorReporting();
  corvane::platform::HeadlessPlatform platform;
  platform.settings().quiet = true;
  corvane::engine::RunOptions options;
  options.game_folder = GameDir(loop, n);
  options.executable_path = "corvane";
  options.arguments = {"corvane", "--headless", options.game_folder};
  options.take_instance_locks = false;
  // This bounds each run to at most 10 frames.
  options.max_frames = 10;
  // Only RunProgram is timed, so the resets and the platform set-up above fall outside the figure.
  const double start = ThreadSeconds();
  corvane::engine::RunProgram(platform, options);
  EngineRun run;
  run.seconds = ThreadSeconds() - start;
  run.ok = !corvane::runtime::AnyErrorReported();
  // check is element 0 of variable 1001, read after RunProgram returns.
  run.check = corvane::vm::GetIntegerElement(1001, 0);
  return run;
}

// --- the Lua side --------------------------------------------------------------------------

struct LuaRun {
  // Nanoseconds per pass as printed by the Lua script itself, so interpreter start-up is not
  // counted.
  double ns_per_iteration = 0;
  int64_t check = 0;
  bool ok = false;
};

std::string LuaScript(const Loop& loop) {
  // os.clock brackets only run(), and one line "ns check" is printed; for example, 0.12 s for n
  // 3,000,000 prints 40.0000.
  return std::string(
             "local n = tonumber(arg[1])\n"
             "local function run()\n") +
         loop.lua +
         "\nend\n"
         "local t0 = os.clock()\n"
         "local check = run()\n"
         "local t1 = os.clock()\n"
         "print(string.format('%.4f %d', (t1 - t0) * 1e9 / n, check))\n";
}

LuaRun RunLua(const Loop& loop) {
  const fs::path file = fs::path(WorkDir()) / (std::string(loop.name) + ".lua");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // lua5.4 starts.
  std::ofstream(file) << LuaScript(loop);
  const std::string command =
      "lua5.4 '" + file.string() + "' " + std::to_string(loop.iterations) + " 2>&1";
  LuaRun run;
  FILE* pipe = popen(command.c_str(), "r");
  // When popen fails, a default run with ok false comes back.
  if (!pipe) return run;
  char line[256] = {};
  long long check = 0;
  // Only the first line, up to 255 characters, is read, and both fields must parse.
  if (std::fgets(line, sizeof line, pipe) &&
      std::sscanf(line, "%lf %lld", &run.ns_per_iteration, &check) == 2) {
    run.check = check;
    run.ok = true;
  }
  pclose(pipe);
  return run;
}

// --- results -------------------------------------------------------------------------------

struct Figures {
  // 1e300 means no figure yet; the benchmarks keep the minimum seen, and Figure prints "-" for
  // anything at or above 1e299.
  double engine_ns = 1e300;
  double lua_ns = 1e300;
  int64_t engine_check = 0, lua_check = 0;
  bool failed = false;
};
// Keyed by loop name. The engine and Lua benchmarks of one loop fill the same entry, and
// PrintSummary reads it; operator[] creates missing entries with the defaults.
std::map<std::string, Figures>& Results() {
  static std::map<std::string, Figures> results;
  return results;
}

// One benchmark iteration runs the script with n iterations; its time is the run minus the
// same program with 0 iterations (start-up and shutdown), measured just before.
void BM_EngineLoop(benchmark::State& state, const Loop* loop) {
  Figures& figures = Results()[loop->name];
  // Both programs are assembled before any timing: n 0 for the baseline and the full count for the
  // measured runs.
  if (!AssembleLoop(*loop, 0) || !AssembleLoop(*loop, loop->iterations)) {
    state.SkipWithError("assembly failed");
    figures.failed = true;
    return;
  }
  double baseline = 1e300;
  // The baseline is the fastest of three 0-pass runs.
  for (int k = 0; k < 3; ++k) baseline = std::min(baseline, RunEngine(*loop, 0).seconds);
  for (auto _ : state) {
    const EngineRun run = RunEngine(*loop, loop->iterations);
    if (!run.ok) {
      state.SkipWithError("the script reported an error");
      figures.failed = true;
      return;
    }
    // The clamp keeps a run that beats the baseline from giving a zero or negative manual time.
    const double loop_seconds = std::max(run.seconds - baseline, 1e-9);
    state.SetIterationTime(loop_seconds);
    // For example, a run of 0.35 s with a baseline of 0.05 s and n 3,000,000 gives 0.30e9 / 3e6 =
    // 100 ns per pass.
    figures.engine_ns = std::min(figures.engine_ns, loop_seconds * 1e9 / loop->iterations);
    // The check kept is the one from the last iteration.
    figures.engine_check = run.check;
  }
  state.SetItemsProcessed(state.iterations() * loop->iterations);
  state.counters["ns_per_loop_iteration"] = figures.engine_ns;
}

void BM_LuaLoop(benchmark::State& state, const Loop* loop) {
  Figures& figures = Results()[loop->name];
  for (auto _ : state) {
    const LuaRun run = RunLua(*loop);
    if (!run.ok) {
      state.SkipWithError("lua5.4 did not run");
      figures.failed = true;
      return;
    }
    // The ns-per-pass figure is turned back into seconds for the manual time; for example, 40 ns ×
    // 3,000,000 × 1e-9 = 0.12 s.
    state.SetIterationTime(run.ns_per_iteration * loop->iterations * 1e-9);
    figures.lua_ns = std::min(figures.lua_ns, run.ns_per_iteration);
    figures.lua_check = run.check;
  }
  state.SetItemsProcessed(state.iterations() * loop->iterations);
  state.counters["ns_per_loop_iteration"] = figures.lua_ns;
}

// --- the evaluator alone -------------------------------------------------------------------

std::string Token(char op, const std::string& operand = "") {
  // The token layout is one op byte, then the operand length as two bytes, low byte first, then
  // the operand; Token('<') is '<', 0, 0.
  std::string t(1, op);
  t.push_back(char(operand.size() & 0xFF));
  t.push_back(char(operand.size() >> 8));
  return t + operand;
}
std::string VarToken(char op, int number) {
  // The operand is a zero byte and then the variable number, low byte first; 1000 (0x3E8) gives
  // 0x00, 0xE8, 0x03.
  return Token(op, std::string{'\0', char(number & 0xFF), char(number >> 8)});
}
std::string IntToken(int32_t v) {
  // The int32's four bytes are copied in the host's byte order.
  return Token('I', std::string(reinterpret_cast<char*>(&v), 4));
}

void DeclareBenchVariables() {
  // The table needs room for numbers up to 1001. Variable 1000 is a scalar set to 7, and 1001 is a
  // 100-element array declared with the same initial value.
  corvane::vm::AllocateVariableTable(1100);
  corvane::vm::InitialValue seven;
  seven.integer = 7;
  corvane::vm::DeclareVariable(1000, corvane::vm::VarType::kInteger, nullptr, 0, seven);
  const int32_t dims[] = {100};
  corvane::vm::DeclareVariable(1001, corvane::vm::VarType::kInteger, dims, 1, seven);
}

void BM_EvaluateComparison(benchmark::State& state) {
  DeclareBenchVariables();
  // The operator token follows its two operands, as in every expression here.
  const std::string expr = VarToken('H', 1000) + IntToken(1000000) + Token('<');
  const auto* bytes = reinterpret_cast<const uint8_t*>(expr.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvane::vm::EvalIntegerIntArith(bytes, uint32_t(expr.size())));
  }
}

void BM_EvaluateArrayArithmetic(benchmark::State& state) {
  DeclareBenchVariables();
  // (a[x % 100] * 3 + x / 7 + 15 - (x & 15)) % 1000
  const std::string element =
      VarToken('V', 1001) + VarToken('H', 1000) + IntToken(100) + Token('%') + Token(')');
  // Operators follow their operands throughout; for example, IntToken(3) then Token('*')
  // multiplies the element value by 3.
  const std::string expr = element + IntToken(3) + Token('*') + VarToken('H', 1000) + IntToken(7) +
                           Token('/') + Token('+') + IntToken(15) + Token('+') +
                           VarToken('H', 1000) + IntToken(15) + Token('A') + Token('-') +
                           IntToken(1000) + Token('%');
  const auto* bytes = reinterpret_cast<const uint8_t*>(expr.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvane::vm::EvalIntegerIntArith(bytes, uint32_t(expr.size())));
  }
}

void BM_EvaluateConcatenation(benchmark::State& state) {
  DeclareBenchVariables();
  const std::string expr = Token('M', "\"item\"") + VarToken('H', 1000) + IntToken(10) +
                           Token('%') + Token('s') + Token('+') + Token('M', "\"-x\"") + Token('+');
  const auto* bytes = reinterpret_cast<const uint8_t*>(expr.data());
  // The same 4096-byte buffer receives the text result on every iteration.
  char out[4096];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        corvane::vm::EvalTextIntArith(bytes, uint32_t(expr.size()), out, sizeof out));
  }
}

std::string Figure(double ns) {
  // A sentinel prints as "-"; otherwise two decimals are printed, so 40.0 becomes "40.00".
  if (ns >= 1e299) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ns);
  return text;
}

void PrintSummary() {
  // The summary prints one row per loop in Loops order.
  std::printf("\n%-10s %14s %14s %9s  %s\n", "loop", "corvane ns/it", "lua5.4 ns/it", "ratio",
              "check");
  for (const Loop& loop : Loops()) {
    const Figures& f = Results()[loop.name];
    if (f.failed) {
      std::printf("%-10s failed\n", loop.name);
      continue;
    }
    // The ratio and check columns need both sides measured; for example, 100 ns against 40 ns
    // prints 2.50.
    const bool both = f.engine_ns < 1e299 && f.lua_ns < 1e299;
    std::printf("%-10s %14s %14s %9s  %s\n", loop.name, Figure(f.engine_ns).c_str(),
                Figure(f.lua_ns).c_str(), both ? Figure(f.engine_ns / f.lua_ns).c_str() : "-",
                !both                           ? "-"
                : f.engine_check == f.lua_check ? "same"
                                                : "DIFFERENT");
  }
  std::printf("ratio = corvane / lua5.4 (locals, numeric for); below 1 means faster than Lua.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Each loop gets an engine benchmark and a Lua benchmark. Both use a fixed 5 iterations with
  // manual time, so the SetIterationTime values are what gets reported.
  for (const Loop& loop : Loops()) {
    benchmark::RegisterBenchmark((std::string("engine/") + loop.name).c_str(), BM_EngineLoop, &loop)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("lua/") + loop.name).c_str(), BM_LuaLoop, &loop)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  }
  // The evaluator benchmarks use the library's own timing and iteration counts.
  benchmark::RegisterBenchmark("evaluator/comparison", BM_EvaluateComparison);
  benchmark::RegisterBenchmark("evaluator/array_arithmetic", BM_EvaluateArrayArithmetic);
  benchmark::RegisterBenchmark("evaluator/concatenation", BM_EvaluateConcatenation);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // This runs after all benchmarks. A loop left out by a filter keeps its sentinels and prints "-"
  // in each column.
  PrintSummary();
  return 0;
}
