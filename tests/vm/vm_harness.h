// A small in-memory stand-in for compiled scripts: builds ScriptPrograms instruction by
// instruction, holds labels and script names, and runs the task tree frame by frame on the
// headless platform. Used by the VM unit tests while whole games come from the assembler.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/subsystems.h"
#include "platform/headless/headless_platform.h"
#include "runtime/diag.h"
#include "runtime/error_catalog.h"
#include "runtime/error_report.h"
#include "runtime/object_tree.h"
#include "script/format/command_catalog.h"
#include "script/format/command_defs.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/dispatch.h"
#include "script/vm/execution_context.h"
#include "script/vm/pause_gate.h"
#include "script/vm/script_files.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"
#include "support/catalog_definitions.h"
#include "support/quiet_headless.h"

namespace corvane::vm::testing {

// Expression tokens: opcode, operand length (uint16 LE), operand.
inline std::string Token(char op, const void* operand, uint16_t length) {
  std::string t(1, op);
  t.push_back(char(length & 0xFF));
  t.push_back(char(length >> 8));
  if (length) t.append(static_cast<const char*>(operand), length);
  return t;
}
inline std::string IntExpr(int64_t v) {
  return Token('L', &v, 8);
}
inline std::string RealExpr(double v) {
  return Token('F', &v, 8);
}
inline std::string TextExpr(const std::string& text) {
  return Token('M', ("\"" + text + "\"").data(), uint16_t(text.size() + 2));
}
inline std::string OpExpr(char op) {
  return Token(op, nullptr, 0);
}
// Element 0 of a variable (kind 0: its value).
inline std::string VarExpr(uint16_t number) {
  uint8_t operand[3] = {0, uint8_t(number & 0xFF), uint8_t(number >> 8)};
  return Token('H', operand, 3);
}

struct ArgDraft {
  uint8_t id = 0;
  std::string expr;      // token bytes
  uint8_t selector = 1;  // 1 int, 2 real, 3 text (int arithmetic), 4 text (real arithmetic)
  uint8_t op = 0;
  int64_t raw_length = -1;  // >= 0: the length field carries this value and there is no expression
};
inline ArgDraft Num(uint8_t id, int64_t v) {
  return {id, IntExpr(v), 1, 0, -1};
}
inline ArgDraft Str(uint8_t id, const std::string& text) {
  return {id, TextExpr(text), 3, 0, -1};
}
inline ArgDraft Real(uint8_t id, double v) {
  return {id, RealExpr(v), 2, 0, -1};
}
inline ArgDraft Raw(uint8_t id, uint32_t length_field) {
  return {id, "", 0, 0, length_field};
}

struct InstructionDraft {
  int command = 0;
  std::vector<ArgDraft> args;
  uint16_t descriptor = 0;
  CommandHandler handler = nullptr;  // overrides the command table (probes)
};

// Builds one program; Finish() lays the records and expressions out like a loaded file.
class ProgramBuilder {
 public:
  int Add(InstructionDraft item) {
    items_.push_back(std::move(item));
    return int(items_.size()) - 1;
  }
  int Next() const { return int(items_.size()); }
  InstructionDraft& At(int pc) { return items_[size_t(pc)]; }

  std::unique_ptr<script::ScriptProgram> Finish() const {
    auto p = std::make_unique<script::ScriptProgram>();
    size_t n = items_.size();
    size_t record_count = 0;
    std::string expressions;
    for (const auto& s : items_) record_count += s.args.size();
    records_.assign(record_count, script::ArgRecord{});
    p->arg_record_store.resize(n);
    p->gate_handlers.assign(n, PauseGateHandler);
    p->command_handlers.resize(n);
    p->descriptor_store.resize(n);
    p->arg_count_store.resize(n);
    lines_.resize(n);
    size_t r = 0;
    for (size_t i = 0; i < n; ++i) {
      const InstructionDraft& s = items_[i];
      p->arg_record_store[i] = records_.data() + r;
      p->command_handlers[i] = s.handler ? s.handler : CommandTable()[s.command];
      p->descriptor_store[i] = s.descriptor;
      p->arg_count_store[i] = uint8_t(s.args.size());
      lines_[i] = int32_t(i + 1);
      for (const ArgDraft& a : s.args) {
        script::ArgRecord& rec = records_[r++];
        rec.arg_id = a.id;
        rec.selector = a.selector;
        rec.op = a.op;
        if (a.raw_length >= 0) {
          rec.expr_length = uint32_t(a.raw_length);
          rec.expr_offset = 0;
        } else {
          rec.expr_offset = uint32_t(expressions.size());
          rec.expr_length = uint32_t(a.expr.size());
          expressions += a.expr;
        }
      }
    }
    p->image.assign(expressions.begin(), expressions.end());
    p->image.push_back(0);
    p->loaded = true;
    p->instruction_count = int32_t(n);
    p->handler_pair[0] = p->gate_handlers.data();
    p->handler_pair[1] = p->command_handlers.data();
    p->descriptors = p->descriptor_store.data();
    p->arg_counts = p->arg_count_store.data();
    p->arg_records = p->arg_record_store.data();
    p->expression_data = p->image.data();
    p->line_numbers = lines_.data();
    p->expression_size = uint32_t(expressions.size());
    CompileScriptExpressions(p.get());
    return p;
  }

 private:
  std::vector<InstructionDraft> items_;
  mutable std::vector<script::ArgRecord> records_;
  mutable std::vector<int32_t> lines_;
};

// Programs, labels and script names the tasks see while a test runs.
struct TestScripts {
  std::map<int32_t, std::unique_ptr<script::ScriptProgram>> programs;
  std::deque<ProgramBuilder> builders;  // own the record storage of the programs
  std::vector<script::LabelRecord> labels;
  std::map<int32_t, std::string> names;
  std::vector<int32_t> loads;  // every load request, in order

  static TestScripts*& Current() {
    static TestScripts* current = nullptr;
    return current;
  }
  static bool Load(int32_t n) {
    Current()->loads.push_back(n);
    return Current()->programs.count(n) != 0;
  }
  static script::ScriptProgram* Program(int32_t n) {
    auto it = Current()->programs.find(n);
    return it == Current()->programs.end() ? nullptr : it->second.get();
  }
  static int32_t FindLabel(std::string_view name) {
    const auto& labels = Current()->labels;
    for (size_t i = 0; i < labels.size(); ++i) {
      if (labels[i].name == name) return int32_t(i);
    }
    return -1;
  }
  static const script::LabelRecord* Label(int32_t index) {
    const auto& labels = Current()->labels;
    if (index < 0 || size_t(index) >= labels.size()) return nullptr;
    return &labels[size_t(index)];
  }
  static std::string_view Name(int32_t n) {
    auto it = Current()->names.find(n);
    return it == Current()->names.end() ? std::string_view() : std::string_view(it->second);
  }
};

// Probes: handlers that log what ran, tagged by the length field of their first record.
struct ProbeLog {
  struct Entry {
    uint32_t tag;
    int64_t frame;
  };
  std::vector<Entry> entries;
  static ProbeLog& Get() {
    static ProbeLog log;
    return log;
  }
  std::vector<uint32_t> Tags() const {
    std::vector<uint32_t> tags;
    for (const auto& e : entries) tags.push_back(e.tag);
    return tags;
  }
};
inline int8_t ProbeHandler() {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  uint32_t tag =
      task->arg_counts[exec.current_pc] ? task->arg_records[exec.current_pc]->expr_length : 0;
  ProbeLog::Get().entries.push_back({tag, exec.frame_step_counter});
  return 0;
}
// A probe that also yields (ends the task's turn for this frame).
inline int8_t YieldingProbeHandler() {
  ProbeHandler();
  return 1;
}
// Sends the task back to its first instruction (an endless loop that yields through probes).
inline int8_t RestartHandler() {
  Exec().running_task->pc = 0;
  return 0;
}
inline InstructionDraft Restart() {
  return {0, {}, 0, RestartHandler};
}
inline InstructionDraft Probe(uint32_t tag) {
  return {0, {Raw(0, tag)}, 0, ProbeHandler};
}
inline InstructionDraft YieldProbe(uint32_t tag) {
  return {0, {Raw(0, tag)}, 0, YieldingProbeHandler};
}

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    script::InstallCommandDefinitions(corvane::testing::CatalogDefinitions());
    SetDeveloperBreakOut(false);
    std::vector<std::pair<runtime::ErrorId, std::string>> texts;
    for (const runtime::ErrorTextEntry& t : runtime::ErrorTextCatalog()) {
      texts.emplace_back(t.id, Sjis(t.text));
    }
    runtime::SetErrorTexts(std::move(texts));
    TestScripts::Current() = &scripts_;
    static const ScriptSource source = {TestScripts::Load, TestScripts::Program,
                                        TestScripts::FindLabel, TestScripts::Label,
                                        TestScripts::Name};
    SetScriptSource(&source);
    ASSERT_EQ(CreateTaskTreeNodes(), 0);
    System()->enabled = 0;  // tests that use the system task enable it
    ProbeLog::Get().entries.clear();
  }
  void TearDown() override {
    DestroyTaskTreeNodes();
    SetScriptSource(nullptr);
    TestScripts::Current() = nullptr;
    SetDeveloperBreakOut(false);
    engine::ResetEngineState();
  }

  // Installs a program as script n and returns it.
  script::ScriptProgram* AddScript(int32_t n, const ProgramBuilder& builder,
                                   const std::string& name = "") {
    scripts_.builders.push_back(builder);
    scripts_.programs[n] = scripts_.builders.back().Finish();
    scripts_.names[n] = name.empty() ? "script" + std::to_string(n) + ".qvs" : name;
    return scripts_.programs[n].get();
  }
  int32_t AddLabel(const std::string& name, uint16_t script, int32_t instruction,
                   uint8_t block_depth = 0, uint8_t loop_depth = 0) {
    script::LabelRecord label;
    label.name = name;
    label.script = script;
    label.instruction = instruction;
    label.block_depth = block_depth;
    label.loop_depth = loop_depth;
    scripts_.labels.push_back(label);
    return int32_t(scripts_.labels.size()) - 1;
  }

  ObjectNode* Node(const std::string& path) {
    return Resolve(TaskTreeRoot(), path, ResolveMode::kAny);
  }
  ScriptTask* System() { return TaskOf(Node("SYSTEM")); }

  // Starts a task (created when missing) at instruction 0 of script n.
  ScriptTask* StartAt(const std::string& path, int32_t script, int64_t order_key = 100) {
    ObjectNode* node = Node(path);
    if (!node) node = CreateTask(path, false, order_key);
    ScriptTask* task = TaskOf(node);
    EXPECT_TRUE(SwitchScript(task, script));
    task->pc = 0;
    return task;
  }

  // Runs up to n frames; returns how many ran before the quit flag ended the run.
  int RunFrames(int n, uint32_t ms_per_frame = 16) {
    for (int i = 0; i < n; ++i) {
      ++Exec().frame_step_counter;
      if (RunFrame()) return i + 1;
      headless_.SleepMs(ms_per_frame);
    }
    return n;
  }

  runtime::ErrorId FirstErrorId() const {
    return runtime::AnyErrorReported() ? runtime::FirstError().id : 0;
  }

  corvane::testing::QuietHeadless headless_;
  TestScripts scripts_;
};

}  // namespace corvane::vm::testing
