/*
 * Encodes a task's control state as text and restores it: the block, call and loop frames, the
 * message number, the program counter and the script name. After a fixed signature every number is
 * written as letters from 'a' to 'p', four bits per letter, with two letters per byte and eight
 * per word, and the script name follows raw after its length. ParseTaskStateText only checks the
 * layout into a TaskControlState. RestoreTaskState then checks it against the script list and the
 * program, Apply copies it into the task, and SwitchScript refreshes the cached program fields.
 */
#include "script/vm/task_state_text.h"

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/vm/script_files.h"
#include "script/vm/script_program.h"

namespace corvane::vm {
namespace {

constexpr runtime::ErrorId kDamagedState = 900000;
constexpr runtime::ErrorId kUnknownScript = 102130;

constexpr char kSignature[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr size_t kSignatureSize = sizeof kSignature;
constexpr char kFirstDigit = 'a';  // digit 0; 'p' is 15

// Writes value as `digits` base-16 letters, most significant first.
void PutNumber(std::string* out, uint64_t value, int digits) {
  // Example: value 0x2A with 2 digits takes shift 4 and then 0, giving 'a'+2 and 'a'+10, so "ck";
  // bits above the requested digits are dropped.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out->push_back(char(kFirstDigit + ((value >> shift) & 0xF)));
  }
}
void PutByte(std::string* out, uint64_t value) {
  PutNumber(out, value & 0xFF, 2);
}
void PutWord(std::string* out, uint64_t value) {
  PutNumber(out, value & 0xFFFFFFFFu, 8);
}

// Reads numbers in letters; once anything is missing or not a letter, every later read fails.
class LetterReader {
 public:
  LetterReader(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  bool ok() const { return ok_; }
  // Never wraps below zero, because pos_ only advances after a bounds check.
  size_t remaining() const { return text_.size() - pos_; }

  uint32_t Byte() { return uint32_t(Number(2)); }
  uint32_t Word() { return uint32_t(Number(8)); }

  std::string_view Bytes(size_t n) {
    // A failed reader keeps failing, so a single ok() check after a run of reads catches the first
    // error.
    if (!ok_ || n > remaining()) {
      ok_ = false;
      return {};
    }
    std::string_view bytes = text_.substr(pos_, n);
    pos_ += n;
    return bytes;
  }

 private:
  uint64_t Number(int digits) {
    if (!ok_ || remaining() < size_t(digits)) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < digits; ++i) {
      // Bytes below 'a' wrap to large unsigned values, so a single comparison with 15 rejects both
      // sides of the range.
      unsigned digit = unsigned(uint8_t(text_[pos_ + size_t(i)])) - unsigned(kFirstDigit);
      if (digit > 15) {
        ok_ = false;
        return 0;
      }
      value = value << 4 | digit;
    }
    pos_ += size_t(digits);
    return value;
  }

  std::string_view text_;
  size_t pos_;
  bool ok_ = true;
};

// A depth byte within its stack, or -1.
int Depth(LetterReader& in, int limit) {
  uint32_t depth = in.Byte();
  // A byte reads as 0..255; with a limit of 128 only 0..127 are accepted, and these fit the int8_t
  // depths.
  return depth < uint32_t(limit) ? int(depth) : -1;
}

// A program counter: a 32-bit value that must not be negative as int32.
bool ProgramCounter(LetterReader& in, int32_t* out) {
  // A failed read yields 0, which passes this check; callers rely on the reader's ok() for that
  // case. *out is written even when the value is rejected.
  uint32_t value = in.Word();
  *out = int32_t(value);
  return value <= uint32_t(INT32_MAX);
}

bool ReadBlocks(LetterReader& in, TaskControlState* out) {
  int count = Depth(in, kMaxBlockDepth);
  if (count < 0) return false;
  out->blocks.resize(size_t(count));
  for (BlockFrame& f : out->blocks) {
    int saved_loop = Depth(in, kMaxLoopDepth);
    if (saved_loop < 0) return false;
    f.saved_loop_depth = int8_t(saved_loop);
    if (!ProgramCounter(in, &f.start_pc) || !ProgramCounter(in, &f.end_pc)) return false;
  }
  // Needed because failed reads return 0, which passes every per-field check above.
  return in.ok();
}

bool ReadCalls(LetterReader& in, TaskControlState* out) {
  int count = Depth(in, kMaxCallDepth);
  if (count < 0) return false;
  out->calls.resize(size_t(count));
  for (CallPoint& f : out->calls) {
    int saved_block = Depth(in, kMaxBlockDepth);
    int saved_loop = Depth(in, kMaxLoopDepth);
    if (saved_block < 0 || saved_loop < 0) return false;
    f.saved_block_depth = uint8_t(saved_block);
    f.saved_loop_depth = uint8_t(saved_loop);
    if (!ProgramCounter(in, &f.return_pc)) return false;
    uint32_t script = in.Word();
    // A word above 0xFFFF would not fit the 16-bit return_script.
    if (script > 0xFFFF) return false;
    f.return_script = uint16_t(script);
  }
  return in.ok();
}

bool ReadLoops(LetterReader& in, TaskControlState* out) {
  int count = Depth(in, kMaxLoopDepth);
  if (count < 0) return false;
  out->loops.resize(size_t(count));
  for (LoopFrame& f : out->loops) {
    int saved_block = Depth(in, kMaxBlockDepth);
    if (saved_block < 0) return false;
    f.saved_block_depth = int8_t(saved_block);
    if (!ProgramCounter(in, &f.body_start) || !ProgramCounter(in, &f.end_pc)) return false;
    f.pass = int32_t(in.Word());  // stored as the low 32 bits: sign-extended
    // Sign-extending lets a count of -1 (loop until a break) survive the trip: it is written as
    // 0xFFFFFFFF and read back as -1.
    f.count = int32_t(in.Word());
  }
  return in.ok();
}

// The state the text gives; the task's stacks keep their frames beyond the restored depths.
void Apply(const TaskControlState& state, ScriptTask* task) {
  // Only the depths are reset; frames beyond them keep their old contents.
  task->block_depth = int8_t(state.blocks.size());
  for (size_t i = 0; i < state.blocks.size(); ++i) task->Block(int(i)) = state.blocks[i];
  task->call_depth = int8_t(state.calls.size());
  for (size_t i = 0; i < state.calls.size(); ++i) {
    // Call() allocates the frame on first use. Only the return point is restored, so call_line,
    // the parameters, the results and their flags keep whatever the frame already held.
    CallFrame& frame = task->Call(int(i));
    const CallPoint& point = state.calls[i];
    frame.saved_block_depth = point.saved_block_depth;
    frame.saved_loop_depth = point.saved_loop_depth;
    frame.return_pc = point.return_pc;
    frame.return_script = point.return_script;
  }
  task->loop_depth = int8_t(state.loops.size());
  for (size_t i = 0; i < state.loops.size(); ++i) task->Loop(int(i)) = state.loops[i];
  task->message_number = state.message_number;
  task->pc = state.pc;
}

}  // namespace

StateTextStatus ParseTaskStateText(std::string_view text, TaskControlState* out) {
  // Text shorter than the signature fails here too, because substr then yields fewer bytes.
  if (text.substr(0, kSignatureSize) != std::string_view(kSignature, kSignatureSize)) {
    return StateTextStatus::kWrongSignature;
  }
  LetterReader in(text, kSignatureSize);
  if (!ReadBlocks(in, out) || !ReadCalls(in, out) || !ReadLoops(in, out)) {
    return StateTextStatus::kMalformed;
  }
  // Any message number is accepted. A failed read here passes the counter check as 0 and is then
  // caught by the ok() check after the name.
  out->message_number = int32_t(in.Word());
  if (!ProgramCounter(in, &out->pc)) return StateTextStatus::kMalformed;
  uint32_t name_length = in.Word();
  // A length larger than the text that remains fails the reader instead of reading past the end.
  std::string_view name = in.Bytes(name_length);
  if (!in.ok()) return StateTextStatus::kMalformed;
  // Longer names are cut to kStateScriptNameLimit bytes; the writer writes them in full.
  out->script_name.assign(name.substr(0, kStateScriptNameLimit));
  return StateTextStatus::kOk;
}

std::string WriteTaskStateText(const ScriptTask& task, std::string_view script_name) {
  std::string out(kSignature, kSignatureSize);
  // A negative depth is written as zero frames.
  int blocks = task.block_depth > 0 ? task.block_depth : 0;
  PutByte(&out, uint64_t(blocks));
  for (int i = 0; i < blocks; ++i) {
    // A label jump can set a depth whose frames were never opened: they read as zeros.
    const BlockFrame f = task.block_stack[i] ? *task.block_stack[i] : BlockFrame{};
    PutByte(&out, uint8_t(f.saved_loop_depth));
    PutWord(&out, uint32_t(f.start_pc));
    PutWord(&out, uint32_t(f.end_pc));
  }
  int calls = task.call_depth > 0 ? task.call_depth : 0;
  PutByte(&out, uint64_t(calls));
  for (int i = 0; i < calls; ++i) {
    // A call frame that was never allocated is written as zeros; call_line is not part of the
    // text.
    const CallFrame* f = task.call_stack[i].get();
    PutByte(&out, f ? f->saved_block_depth : 0);
    PutByte(&out, f ? f->saved_loop_depth : 0);
    PutWord(&out, f ? uint32_t(f->return_pc) : 0);
    PutWord(&out, f ? f->return_script : 0);
  }
  int loops = task.loop_depth > 0 ? task.loop_depth : 0;
  PutByte(&out, uint64_t(loops));
  for (int i = 0; i < loops; ++i) {
    const LoopFrame f = task.loop_stack[i] ? *task.loop_stack[i] : LoopFrame{};
    PutByte(&out, uint8_t(f.saved_block_depth));
    PutWord(&out, uint32_t(f.body_start));
    PutWord(&out, uint32_t(f.end_pc));
    // Only the low 32 bits of pass and count are kept.
    PutWord(&out, uint64_t(f.pass));
    PutWord(&out, uint64_t(f.count));
  }
  PutWord(&out, uint32_t(task.message_number));
  PutWord(&out, uint32_t(task.pc));
  // The length is the name's byte count, kept to 32 bits.
  PutWord(&out, script_name.size());
  out.append(script_name);
  return out;
}

bool RestoreTaskState(ScriptTask* task, std::string_view text, int command) {
  TaskControlState state;
  // Every parse failure, a wrong signature included, reports the same error with no arguments.
  if (ParseTaskStateText(text, &state) != StateTextStatus::kOk) {
    runtime::ReportScriptError(kDamagedState);
    return false;
  }
  // The saved script is looked up by name, while the return scripts in the call frames stay as
  // numbers.
  int32_t number = script::FindScriptByName(state.script_name);
  if (number < 0) {
    runtime::ReportScriptError(kUnknownScript, true,
                               {script::CommandName(command), state.script_name});
    return false;
  }
  // Script numbers run from 0 to the script count; a return into any other would fail later,
  // far from the text that caused it.
  for (const CallPoint& point : state.calls) {
    if (point.return_script > script::ScriptCount()) {
      runtime::ReportScriptError(kDamagedState);
      return false;
    }
  }
  const ScriptSource& source = Scripts();
  // A load or program failure returns false and adds no report of its own.
  if (!source.load(number)) return false;
  const script::ScriptProgram* program = source.program(number);
  if (!program) return false;
  // The counter may stand just past the last instruction: the task then ends when it runs.
  if (state.pc > program->instruction_count) {
    runtime::ReportScriptError(kDamagedState);
    return false;
  }
  // Nothing in the task changes before this point, so any rejection above leaves the task as it
  // was.
  Apply(state, task);
  // The cached program fields are refreshed when the script differs or the task has no real
  // handlers yet. Apply has already changed the task when SwitchScript is called.
  if (number != task->script_number || !task->handlers[1]) return SwitchScript(task, number);
  return true;
}

}  // namespace corvane::vm
