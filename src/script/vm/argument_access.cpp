/*
 * Evaluates the running instruction's argument records into process-wide slots and a presence map
 * that command handlers then read by position. Fetch first clears the presence entries the
 * previous fetch set, then finds the task's records for the current pc. For each position 1..count
 * it copies the record's fields into the slot, marks the id present, and evaluates by the value
 * kind of (command, id): numbers to an integer, strings into the slot's text buffer, deferred
 * expressions kept as a pointer. A range check follows each position. The readers only look at the
 * slots and the map, and give defaults for positions outside 1..255.
 */
#include "script/vm/argument_access.h"

#include <cstring>
#include <memory>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

// Slot 0 is never filled: SlotAt refuses position 0, which is how absent arguments read as
// defaults.
constexpr int kPositions = 256;  // the argument count is a byte
constexpr runtime::ErrorId kTextTooLong = 100010;
constexpr int32_t kCallTextSelector = 3;

// Kinds returned by ArgumentValueKind; any other kind fills only the record fields of the slot.
enum : uint8_t { kNumericKind = 0, kStringKind = 1, kDeferredKind = 2 };

struct ArgumentSlot {
  int32_t id = 0;
  int32_t selector = 0;
  int32_t op = 0;
  uint32_t length = 0;
  uint32_t offset = 0;
  int64_t integer = 0;
  // One byte more than a text may use: the evaluator cuts to the capacity it is given, so a
  // result that fills the spare byte is known to be too long instead of silently cut.
  std::unique_ptr<char[]> text;
  uint32_t text_length = 0;
  const uint8_t* deferred = nullptr;
  const CompiledExpression* compiled = nullptr;
  OutputVariableRef variable;
};

struct ArgumentState {
  uint8_t presence[kPresenceEntries] = {};
  // The presence entries the last fetch set: the next fetch clears only these.
  uint8_t set_ids[kPositions] = {};
  ArgumentSlot slots[kPositions];
};

// A function-local static, built on first use and shared by every fetch.
ArgumentState& State() {
  static ArgumentState state;
  return state;
}

const ArgumentSlot* SlotAt(int position) {
  // Position 0 or 256 gives null, and each reader turns null into its default.
  if (position <= 0 || position >= kPositions) return nullptr;
  return &State().slots[position];
}

void CopyLastVariable(ArgumentSlot& slot) {
  const LastVariable& last = LastVariableRecord();
  slot.variable = OutputVariableRef{last.number, last.element, last.whole};
}

// Evaluates a string argument into the slot's buffer. False after reporting a text that does
// not fit.
bool EvaluateText(ArgumentSlot& slot, int32_t selector, const uint8_t* expr) {
  // Allocated on the slot's first string argument and reused by later fetches.
  if (!slot.text) slot.text = std::make_unique<char[]>(kArgumentTextCapacity + 1);
  slot.text[0] = '\0';
  uint32_t length = EvalTextBySelector(selector, expr, slot.length, slot.text.get(),
                                       kArgumentTextCapacity + 1, slot.compiled);
  CopyLastVariable(slot);
  // A result of 4096 or more has filled the spare byte: 4095 bytes plus the NUL fit, 4096 is
  // refused.
  if (length >= kArgumentTextCapacity) {
    slot.text[0] = '\0';
    slot.text_length = 0;
    runtime::ReportScriptError(kTextTooLong);
    return false;
  }
  slot.text_length = length;
  return true;
}

// The range check of (command, id) on the slot's integer value. False after reporting.
bool PassesCheck(int command, const ArgumentSlot& slot) {
  uint8_t code = script::ArgumentCheckCode(command, slot.id);
  // Code 0 means (command, id) has no range check.
  if (code == 0) return true;
  const script::GameConfig& config = script::Config();
  int64_t low = 0, high = 0;
  // The configured screen size is passed so a check can bound coordinates by it.
  int32_t error = script::CheckArgumentValue(code, slot.integer, config.screen_width,
                                             config.screen_height, &low, &high);
  if (error == 0) return true;
  std::string_view command_name = script::CommandName(command);
  std::string_view arg_name = script::ArgumentName(command, slot.id);
  long long v = slot.integer;
  // Each error id takes its own argument list: 101000 the bounds low..high, 101010 the low bound
  // only, 101210 a fixed 3.
  switch (error) {
    case 101000:
      runtime::ReportScriptError(
          error, true,
          {command_name, arg_name, v, static_cast<long long>(low), static_cast<long long>(high)});
      break;
    case 101010:
      runtime::ReportScriptError(error, true,
                                 {command_name, arg_name, v, static_cast<long long>(low)});
      break;
    case 101210:
      runtime::ReportScriptError(error, true, {command_name, arg_name, v, 3});
      break;
    default:  // 101020, 101030, 101220
      runtime::ReportScriptError(error, true, {command_name, arg_name, v});
      break;
  }
  return false;
}

void ClearPresence(ArgumentState& s) {
  int& set_count = argument_detail::g_presence_set_count;
  for (int k = 0; k < set_count; ++k) s.presence[s.set_ids[k]] = 0;
  set_count = 0;
}

int Fetch(int command, bool call_variant) {
  ArgumentState& s = State();
  // Runs before the task test, so even an instruction without records leaves no stale presence.
  ClearPresence(s);
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  if (!task || !task->arg_records) return 0;
  int32_t pc = exec.current_pc;
  int count = task->arg_counts[pc];
  const script::ArgRecord* records = task->arg_records[pc];
  const uint8_t* expressions = task->expression_data;
  const CompiledExpression* compiled = CompiledRecordsOf(task, pc);
  for (int p = 1; p <= count; ++p) {
    const script::ArgRecord& record = records[p - 1];
    ArgumentSlot& slot = s.slots[p];
    // Compiled form p - 1 sits alongside record p - 1.
    slot.compiled = compiled != nullptr ? compiled + (p - 1) : nullptr;
    slot.id = record.arg_id;
    slot.selector = record.selector;
    slot.op = record.op;
    slot.length = record.expr_length;
    slot.offset = record.expr_offset;
    // Ids of 100 or more still fill their slot but get no presence entry, so Given cannot find
    // them; ArgumentId exposes them.
    if (record.arg_id < kPresenceEntries) {
      // With a repeated id, the later position wins.
      s.presence[record.arg_id] = uint8_t(p);
      s.set_ids[argument_detail::g_presence_set_count++] = uint8_t(record.arg_id);
    }
    const uint8_t* expr = expressions + record.expr_offset;
    switch (script::ArgumentValueKind(command, record.arg_id)) {
      case kNumericKind:
        slot.integer =
            EvalIntegerBySelector(record.selector, expr, record.expr_length, slot.compiled);
        CopyLastVariable(slot);
        break;
      case kStringKind:
        // The call form evaluates text with selector 3 whatever the record says.
        if (!EvaluateText(slot, call_variant ? kCallTextSelector : record.selector, expr)) {
          // Ends the fetch at once: later positions are left unevaluated and unmarked.
          return -1;
        }
        break;
      case kDeferredKind:
        slot.deferred = expr;
        break;
      default:
        break;
    }
    // A failed check likewise stops before the next position.
    if (!PassesCheck(command, slot)) return -1;
  }
  return 0;
}

}  // namespace

namespace argument_detail {
int g_presence_set_count = 0;
void ClearPresenceMap() {
  ClearPresence(State());
}
}  // namespace argument_detail

int FetchArguments(int command) {
  return Fetch(command, false);
}
int FetchArgumentsForCall(int command) {
  return Fetch(command, true);
}

int Given(int id) {
  if (id < 0 || id >= kPresenceEntries) return 0;
  return State().presence[id];
}

int64_t Integer(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot ? slot->integer : 0;
}

const char* Text(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  // An absent or never-used text reads as a literal "", never as null.
  return slot && slot->text ? slot->text.get() : "";
}

uint32_t TextLength(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot && slot->text ? slot->text_length : 0;
}

DeferredExpression Deferred(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  if (!slot) return {};
  // An absent position gives expr null, the mark of an absent deferred argument.
  return DeferredExpression{slot->deferred, slot->length, slot->selector, slot->compiled};
}

int32_t Operator(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot ? slot->op : 0;
}

OutputVariableRef OutputVariable(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot ? slot->variable : OutputVariableRef{};
}

int32_t ArgumentId(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot ? slot->id : 0;
}

int32_t Selector(int position) {
  const ArgumentSlot* slot = SlotAt(position);
  return slot ? slot->selector : 0;
}

}  // namespace corvane::vm
