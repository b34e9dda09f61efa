// Running compiled expressions (expr_compiled.h), and the cache that compiles expressions met
// outside a loaded script's records on first use, keyed by their address.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/vm/expr_arith.h"
#include "script/vm/expr_cache.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_int_value.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_state.h"
#include "script/vm/variable_store.h"

namespace corvane::vm::expr {

// Switch read by every entry point here and by the quick paths in expr_quick.h; when false they
// all return false at once and the token loop runs instead, while the address cache keeps its
// contents.
bool g_compiled_forms_enabled = true;

namespace {

// Size of the local value stacks of RunIntProgram and RunMixedSteps, which push and pop without
// checking it.
constexpr int kMaxFastDepth = 32;

// --- Leaving the evaluator's state as the token loop would ---------------------------------------

struct Outcome {
  int top = 0;
  int64_t integer = 0;  // element 0 in integer arithmetic
  double real = 0;      // element 0 in real arithmetic
  LastVariable last;
  int index_count = 0;
  // Points into storage owned by the caller; Commit copies index_count values from it, so it must
  // stay valid until Commit returns.
  const int64_t* indices = nullptr;
};

// Writes the end state of a finished evaluation: no open list, one slot used, and slots[0] of 0
// marking element 0 as a number (the same mark the text comparisons write).
inline void Commit(const Outcome& o) {
  EvalState& s = g_eval;
  s.top = o.top;
  s.depth = 0;
  s.next_slot = 1;
  s.failed = false;
  s.slots[0] = 0;
  s.ints[0] = o.integer;
  s.reals[0] = o.real;
  s.last = o.last;
  s.last_index_count = o.index_count;
  for (int j = 0; j < o.index_count; ++j) s.last_indices[j] = o.indices[j];
}

// --- Integer steps -------------------------------------------------------------------------------

// What a one-element integer result without index lists leaves.
[[gnu::always_inline]] inline void CommitInteger(int64_t value, const LastVariable& last) {
  // Same fields as Commit, but with no index list, which also leaves last_indices untouched.
  EvalState& s = g_eval;
  s.top = 1;
  s.depth = 0;
  s.next_slot = 1;
  s.failed = false;
  s.slots[0] = 0;
  s.ints[0] = value;
  s.reals[0] = 0;
  s.last = last;
  s.last_index_count = 0;
}

// What an integer program leaves besides its value, for the evaluator's state.
struct IntTrace {
  LastVariable last;
  // Lets a caller running several programs keep an earlier `last` when a later one reads only
  // literals, as RunTextProgram does.
  bool read_variable = false;  // some step set `last`
  bool closed_list = false;    // some step closed an index list
  int index_count = 0;
  int64_t indices[kMaxIndices];
  // Only the final depth; the result itself is stack[0], not the top.
  int top = 0;  // the final stack depth
};

// Each step first fetches an operand by its source, then applies its action to the stack. For "A +
// 3" with A holding 5: push with source kVariable gives [5], then an add with source kImmediate 3
// makes stack[0] = 8; a right operand that is itself a subexpression comes from source kStack,
// which pops it. With kTrace false the trace pointer is never touched and may be null.
template <bool kTrace>
bool RunIntProgram(const IntStep* step, int count, int64_t* result, IntTrace* trace) {
  int64_t stack[kMaxFastDepth];
  int top = 0;
  LastVariable last;
  bool read_variable = false;
  bool closed_list = false;
  int64_t indices[kMaxIndices];
  int index_count = 0;
  const IntStep* const end = step + count;
  for (; step != end; ++step) {
    int64_t operand = 0;
    switch (step->source) {
      case IntSource::kNone:
        break;
      case IntSource::kStack:
        operand = stack[--top];
        break;
      case IntSource::kImmediate:
        operand = step->value;
        break;
      case IntSource::kVariable:
        if (!ReadIntegerVariable(step->number, &operand)) return false;
        last = LastVariable{step->number, 0, false, 0};
        break;
      case IntSource::kReference: {
        const VariableRecord* record = store::VariableAt(step->number);
        if (record == nullptr || record->type == VarType::kUndeclared) return false;
        operand = MakeReference(step->number, 0);
        last = LastVariable{step->number, 0, false, step->kind};
        break;
      }
      case IntSource::kSystem:
        if (!SystemInteger(step->number, 0, &operand)) return false;
        last = LastVariable{step->number, 0, false, 0};
        break;
      case IntSource::kSystemReference:
        // References to system variables are 0: operand keeps its initial 0.
        last = LastVariable{step->number, 0, false, step->kind};
        break;
      case IntSource::kSystemElementByImm: {
        // The single immediate index goes through the general ElementOf, so an index outside the
        // dimension gives -1 and the token loop reports it.
        const int64_t element = ElementOf(store::VariableAt(step->number), &step->value, 1);
        if (element < 0 || !SystemInteger(step->number, element, &operand)) return false;
        last = LastVariable{step->number, element, false, 0};
        indices[0] = step->value;
        index_count = 1;
        break;
      }
      case IntSource::kElementByVar:
      case IntSource::kElementByImm: {
        VariableRecord* record = nullptr;
        int64_t element = 0, index = 0;
        if (!OneIndexElement(*step, &record, &element, &index) ||
            !ElementInteger(*record, element, &operand)) {
          return false;
        }
        last = LastVariable{step->number, element, false, 0};
        indices[0] = index;
        index_count = 1;
        break;
      }
    }
    // Every source ordered after kImmediate names a variable, so any such step counts as having
    // set `last`.
    if (step->source > IntSource::kImmediate) read_variable = true;
    if (step->source == IntSource::kElementByVar || step->source == IntSource::kElementByImm ||
        step->source == IntSource::kSystemElementByImm) {
      closed_list = true;
    }
    switch (step->action) {
      case IntAction::kPush:
        stack[top++] = operand;
        break;
      case IntAction::kNegate:
        stack[top - 1] = Wrap(0 - uint64_t(stack[top - 1]));
        break;
      case IntAction::kElement: {
        // Pops the count indices in order, lowest first: for indices 2 and 3 on a stack [7, 2, 3]
        // with count 2, top drops to 1, indices become [2, 3], and the element value is then
        // pushed over them, giving [7, v].
        const int count = step->count;
        top -= count;
        for (int j = 0; j < count; ++j) indices[j] = stack[top + j];
        index_count = count;
        closed_list = true;
        read_variable = true;
        const VariableRecord* record = store::VariableAt(step->number);
        const int64_t element = ElementOf(record, indices, count);
        if (element < 0) return false;
        last = LastVariable{step->number, element, false, step->kind};
        if (step->number < kFirstUserVariable) {
          // System variables: a reference is 0, a value comes from the reader.
          if (step->kind != 0) {
            stack[top++] = 0;
          } else if (!SystemInteger(step->number, element, &stack[top++])) {
            return false;
          }
        } else if (step->kind != 0) {
          stack[top++] = MakeReference(step->number, element);
        } else if (!ElementInteger(*record, element, &stack[top++])) {
          return false;
        }
        break;
      }
      default:
        // Left operand on the stack, right operand from the step's source; the result replaces the
        // left in place.
        stack[top - 1] = ApplyIntAction(step->action, stack[top - 1], operand);
        break;
    }
  }
  *result = top > 0 ? stack[0] : 0;
  if constexpr (kTrace) {
    trace->last = last;
    trace->read_variable = read_variable;
    trace->closed_list = closed_list;
    trace->index_count = index_count;
    for (int j = 0; j < index_count; ++j) trace->indices[j] = indices[j];
    trace->top = top;
  }
  return true;
}

}  // namespace

// A general kElement step of the value-only runner (expr_int_value.h).
bool RunIntElementStep(const IntStep& step, int64_t* indices, int64_t* value) {
  // Same rules as the kElement action of RunIntProgram, but the caller has already popped the
  // indices and no `last` is recorded.
  const int count = step.count;
  const VariableRecord* record = store::VariableAt(step.number);
  const int64_t element = ElementOf(record, indices, count);
  if (element < 0) return false;
  if (step.number < kFirstUserVariable) {
    if (step.kind != 0) {
      *value = 0;
      return true;
    }
    return SystemInteger(step.number, element, value);
  }
  if (step.kind != 0) {
    *value = MakeReference(step.number, element);
    return true;
  }
  return ElementInteger(*record, element, value);
}

namespace {

// The value of an integer program alone, for the quick paths (QuickIntegerValue).
bool RunIntValue(const IntStep* step, int count, int64_t* result) {
  // Delegates to the value-only runner of expr_int_value.h; nothing of the evaluator's state is
  // written.
  return IntStepsValue(step, count, result);
}

template <bool kCommit>
bool RunIntSteps(const CompiledExpression& c, int64_t* result) {
  // The traced run writes the evaluator's state only after the whole program succeeds, so a false
  // return leaves it unchanged.
  if constexpr (kCommit) {
    IntTrace trace;
    if (!RunIntProgram<true>(c.steps, c.int_count, result, &trace)) return false;
    // The real part is 0 because integer mode never keeps a real element 0.
    Commit(Outcome{trace.top, *result, 0, trace.last, trace.index_count, trace.indices});
    return true;
  } else {
    return RunIntProgram<false>(c.steps, c.int_count, result, nullptr);
  }
}

// --- Mixed steps (the arithmetic of the mode outside index lists)
// ---------------------------------

bool RunMixedSteps(const CompiledExpression& c) {
  // Both arrays are indexed by the same top; a step writes only the one its int_arith selects, so
  // an index list (always integer) and the surrounding real arithmetic share one stack.
  int64_t ints[kMaxFastDepth];
  double reals[kMaxFastDepth];
  int top = 0;
  LastVariable last;
  int64_t indices[kMaxIndices];
  int index_count = 0;
  // Pushes a number computed in integer arithmetic, converted for real arithmetic.
  auto push_integer = [&](bool int_arith, int64_t value) {
    if (int_arith) {
      ints[top++] = value;
    } else {
      reals[top++] = static_cast<double>(value);
    }
  };
  auto push_real = [&](bool int_arith, double value) {
    if (int_arith) {
      ints[top++] = TruncateToInt64(value);
    } else {
      reals[top++] = value;
    }
  };
  // A variable's element by its type; false for strings. System variables come from their
  // readers (an undeclared one reads 0).
  auto push_element = [&](bool int_arith, const VariableRecord& record, int32_t number,
                          int64_t element) {
    // System variables are read through their readers by declared type; an undeclared one reads 0
    // rather than failing.
    if (number < kFirstUserVariable) {
      if (record.type == VarType::kInteger) {
        push_integer(int_arith, ReadSystemIntegerDirect(number, element));
      } else if (record.type == VarType::kReal) {
        push_real(int_arith, ReadSystemReal(number, element));
      } else if (record.type == VarType::kString) {
        return false;
      } else {
        push_integer(int_arith, 0);
      }
      return true;
    }
    if (record.type == VarType::kInteger) {
      push_integer(int_arith, record.ints[size_t(element)]);
    } else if (record.type == VarType::kReal) {
      push_real(int_arith, record.reals[size_t(element)]);
    } else {
      return false;
    }
    return true;
  };
  for (int i = 0; i < c.mixed_count; ++i) {
    const MixedStep& in = c.mixed[i];
    const bool int_arith = in.int_arith;
    switch (in.code) {
      case MixedCode::kPushInt:
        push_integer(int_arith, in.integer);
        break;
      case MixedCode::kPushReal:
        push_real(int_arith, in.real);
        break;
      case MixedCode::kRead: {
        // `last` is set before the lookup; on failure the false return discards it anyway.
        last = LastVariable{in.number, 0, false, 0};
        const VariableRecord* record = store::VariableAt(in.number);
        if (record == nullptr || !push_element(int_arith, *record, in.number, 0)) return false;
        break;
      }
      case MixedCode::kReference: {
        last = LastVariable{in.number, 0, false, in.kind};
        // A reference to a system variable is always 0 and needs no record.
        if (in.number < kFirstUserVariable) {
          push_integer(int_arith, 0);
          break;
        }
        const VariableRecord* record = store::VariableAt(in.number);
        if (record == nullptr || record->type == VarType::kUndeclared) return false;
        push_integer(int_arith, MakeReference(in.number, 0));
        break;
      }
      // A placeholder slot below the indices; kClose removes it along with them.
      case MixedCode::kOpen:
        last = LastVariable{in.number, 0, false, in.kind};
        ints[top] = 0;
        reals[top] = 0;
        ++top;
        break;
      case MixedCode::kClose: {
        // For "V(A) 2 3 )": open at top 0 leaves top 1, the indices raise it to 3, close with
        // count 2 gives first 1, indices [2, 3], and top 0 before the element is pushed.
        const int first = top - in.count;
        for (int j = 0; j < in.count; ++j) indices[j] = ints[first + j];
        index_count = in.count;
        // Indices are always integers here, so they are read from ints whatever the step's mode.
        top = first - 1;
        const VariableRecord* record = store::VariableAt(in.number);
        const int64_t element = ElementOf(record, indices, in.count);
        if (element < 0) return false;
        last = LastVariable{in.number, element, false, in.kind};
        if (in.kind != 0) {
          push_integer(int_arith,
                       in.number < kFirstUserVariable ? 0 : MakeReference(in.number, element));
        } else if (!push_element(int_arith, *record, in.number, element)) {
          return false;
        }
        break;
      }
      case MixedCode::kNegate:
        if (int_arith) {
          ints[top - 1] = Wrap(0 - uint64_t(ints[top - 1]));
        } else {
          reals[top - 1] = -reals[top - 1];
        }
        break;
      case MixedCode::kBinary: {
        BinaryPair binary{};
        // Fills both the integer and the real function; int_arith picks which one runs.
        NumericBinary(in.kind, &binary);  // the compiler kept only numeric operators
        --top;
        if (int_arith) {
          ints[top - 1] = binary.integer(ints[top - 1], ints[top]);
        } else {
          reals[top - 1] = binary.real(reals[top - 1], reals[top]);
        }
        break;
      }
    }
  }
  // Element 0 of a real-arithmetic evaluation is always a real (index lists are closed).
  Commit(Outcome{top, 0, top > 0 ? reals[0] : 0, last, index_count, indices});
  return true;
}

// --- Text programs ------------------------------------------------------------------------------

// Pushes a copy of the text as a new string element, as the token loop's "M" and "H" do.
[[gnu::always_inline]] inline bool PushTextElement(const char* text, uint32_t length) {
  // The slot is the index of the buffer; the caller must keep length below the buffer capacity so
  // the terminator fits.
  uint16_t slot = 0;
  char* buffer = PushStringSlot(&slot);
  if (buffer == nullptr) return false;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  // The length is kept apart from the terminator, and comparisons and joins use it, not the '\0'.
  g_eval.lengths[slot] = length;
  return true;
}

// Runs a text program in integer arithmetic on the evaluator's own stack and buffers. On false
// the evaluator's state is left half-written, which does not matter: the token loop that runs
// next starts it afresh, and nothing here reports an error.
bool RunTextProgram(const CompiledExpression& c) {
  EvalState& s = g_eval;
  s.top = 0;
  s.next_slot = 1;
  s.depth = 0;
  s.failed = false;
  // Text programs run only in integer arithmetic, and later readers of the state rely on this
  // flag.
  s.mode_int_arith = true;
  s.ints[0] = 0;
  s.reals[0] = 0;
  s.slots[0] = 0;
  LastVariable last;
  IntTrace trace;
  int index_count = 0;
  int64_t indices[kMaxIndices];
  for (int i = 0; i < c.text_count; ++i) {
    const TextStep& step = c.text[i];
    switch (step.code) {
      case TextCode::kLiteral:
        if (!PushTextElement(c.pool + step.offset, step.length)) return false;
        break;
      case TextCode::kVariable: {
        const VariableRecord* record = store::VariableAt(step.number);
        if (record == nullptr || record->type != VarType::kString || !store::InRange(*record, 0)) {
          return false;
        }
        const std::string& text = record->texts[0];
        // A text too long for an evaluator buffer is left to the token loop, which has its own
        // handling.
        if (text.size() >= kStringCapacity) return false;  // the token loop reports it
        if (!PushTextElement(text.data(), uint32_t(text.size()))) return false;
        last = LastVariable{step.number, 0, false, 0};
        break;
      }
      case TextCode::kNumber: {
        int64_t value = 0;
        if (!RunIntProgram<true>(c.steps + step.offset, step.count, &value, &trace)) return false;
        // Only a numeric part that read a variable moves `last`; "X$ + 12" keeps X$ as the last
        // variable.
        if (trace.read_variable) last = trace.last;
        if (trace.closed_list) {
          index_count = trace.index_count;
          for (int j = 0; j < index_count; ++j) indices[j] = trace.indices[j];
        }
        // 24 bytes hold any int64 in decimal, sign included (at most 20 characters).
        char digits[24];
        // Plain decimal with a leading minus and no padding, for example -42 gives "-42".
        char* digits_end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if (!PushTextElement(digits, uint32_t(digits_end - digits))) return false;
        break;
      }
      case TextCode::kConcat: {
        const int32_t r = s.top - 1;
        // The right text is appended into the left buffer in place; the right slot is dropped by
        // lowering top.
        const uint16_t left = s.slots[r - 1];
        const uint16_t right = s.slots[r];
        const uint32_t left_length = s.lengths[left];
        const uint32_t right_length = s.lengths[right];
        // A join of 4096 bytes or more keeps the left text.
        if (left_length + right_length < kStringCapacity) {
          std::memcpy(s.buffers[left].get() + left_length, s.buffers[right].get(), right_length);
          s.lengths[left] = left_length + right_length;
          s.buffers[left][left_length + right_length] = '\0';
        }
        s.top = r;
        break;
      }
      case TextCode::kEqual:
      case TextCode::kNotEqual: {
        const int32_t r = s.top - 1;
        const int32_t l = r - 1;
        const uint16_t left = s.slots[l];
        const uint16_t right = s.slots[r];
        const bool equal =
            s.lengths[left] == s.lengths[right] &&
            std::memcmp(s.buffers[left].get(), s.buffers[right].get(), s.lengths[left]) == 0;
        // The comparison result replaces the left element as a number: slot 0 marks it numeric and
        // ints carries 1 or 0.
        s.slots[l] = 0;
        s.ints[l] = (step.code == TextCode::kEqual) == equal ? 1 : 0;
        s.reals[l] = 0;
        s.top = r;
        break;
      }
    }
  }
  s.last = last;
  s.last_index_count = index_count;
  for (int j = 0; j < index_count; ++j) s.last_indices[j] = indices[j];
  return true;
}

// A plain read of a string variable in integer arithmetic: element 0 is its text.
bool RunStringRead(int32_t number, int64_t* value) {
  // Same checks as the kVariable text step, made before any state is written so that a false
  // return changes nothing.
  const VariableRecord* record = store::VariableAt(number);
  if (record == nullptr || record->type != VarType::kString || !store::InRange(*record, 0) ||
      record->texts[0].size() >= kStringCapacity) {
    return false;
  }
  EvalState& s = g_eval;
  s.top = 0;
  s.next_slot = 1;
  s.depth = 0;
  s.failed = false;
  s.mode_int_arith = true;
  const std::string& text = record->texts[0];
  if (!PushTextElement(text.data(), uint32_t(text.size()))) return false;
  s.last = LastVariable{number, 0, false, 0};
  s.last_index_count = 0;
  *value = 0;
  return true;
}

// In integer arithmetic: the shapes without the loop, and the state the token loop leaves.
bool RunCompiledInteger(const CompiledExpression& compiled, int64_t* value) {
  // Text forms run only here, in integer mode; RunCompiled refuses them in real arithmetic.
  if (!g_compiled_forms_enabled) return false;
  if (compiled.form != CompiledForm::kProgram) {
    return compiled.form == CompiledForm::kText && RunTextProgram(compiled);
  }
  // General step programs need the trace for `last` and the index list, so they skip the quick
  // value path.
  if (compiled.shape == IntShape::kSteps) return RunIntSteps<true>(compiled, value);
  if (!QuickIntegerValue(compiled, value)) {
    // A string variable read as a number (how LET finds its target) pushes its text.
    return compiled.shape == IntShape::kVariable && RunStringRead(compiled.steps[0].number, value);
  }
  // A shape's last variable is its last variable operand, plain or system.
  LastVariable last;
  // Quick shapes have no index lists; the last plain or system variable operand wins, as in "A +
  // B", where B is recorded.
  for (int i = 0; i < compiled.int_count; ++i) {
    const IntStep& step = compiled.steps[i];
    if (step.source == IntSource::kVariable || step.source == IntSource::kSystem) {
      last = LastVariable{step.number, 0, false, 0};
    }
  }
  CommitInteger(*value, last);
  return true;
}

// --- The address-keyed cache ---------------------------------------------------------------------

constexpr int kCacheStepCapacity = 24;
constexpr uint32_t kMaxCachedBytes = 160;
constexpr int kCacheBits = 12;
constexpr size_t kCacheEntries = size_t(1) << kCacheBits;
constexpr size_t kMaxPrograms = 4096;
constexpr int32_t kNotCompiled = -1;

// A compiled expression with its own steps, and a copy of its bytes so that a reused address is
// never mistaken.
struct CachedProgram {
  // Number of expression bytes held in copy; only the first length bytes of copy are set.
  uint32_t length = 0;
  uint8_t copy[kMaxCachedBytes];
  // After copying, its pointers are redirected to the arrays below, so it stays valid for as long
  // as this object lives.
  CompiledExpression compiled;
  MixedStep mixed[kCacheStepCapacity];
  IntStep steps[kCacheStepCapacity];
  TextStep text[kCacheStepCapacity];
  char pool[kMaxCachedBytes];  // decoded literals are never longer than their tokens
};

struct Key {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  int32_t program = kNotCompiled;
};

std::unique_ptr<Key[]> g_keys;
// Owned by pointer so that growing the vector does not move a program and the pointers inside its
// compiled form stay valid.
std::vector<std::unique_ptr<CachedProgram>> g_programs;

// Fibonacci hashing of the address and length: neighbouring expressions land far apart.
size_t Slot(const uint8_t* bytes, uint32_t length) {
  const uint64_t key = reinterpret_cast<uintptr_t>(bytes) ^ (uint64_t(length) << 40);
  // Top 12 bits of the product, so a slot lies in 0..4095; the length sits in high bits so one
  // address with two lengths usually lands in different slots.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits));
}

// Returns the new program's index, or kNotCompiled, which the caller stores in the key so that the
// same address and length are not retried.
int32_t CompileIntoCache(const uint8_t* expr, uint32_t length) {
  if (length > kMaxCachedBytes) return kNotCompiled;
  // When the pool is full every program and key is dropped at once, so no key can hold an index
  // into the emptied pool; a pointer returned earlier by CachedCompiled no longer refers to a live
  // program after this.
  if (g_programs.size() >= kMaxPrograms) {
    g_programs.clear();
    for (size_t i = 0; i < kCacheEntries; ++i) g_keys[i] = Key{};
  }
  std::vector<MixedStep> mixed;
  std::vector<IntStep> steps;
  TextStorage texts;
  CompiledExpression compiled;
  // Anything larger than the fixed arrays of CachedProgram is refused rather than cut short.
  if (!CompileExpression(expr, length, &mixed, &steps, &compiled, &texts) ||
      mixed.size() > size_t(kCacheStepCapacity) || steps.size() > size_t(kCacheStepCapacity) ||
      texts.steps.size() > size_t(kCacheStepCapacity) || texts.pool.size() > kMaxCachedBytes) {
    return kNotCompiled;
  }
  auto program = std::make_unique<CachedProgram>();
  program->length = length;
  if (length > 0) std::memcpy(program->copy, expr, length);  // expr may be null when empty
  std::copy(mixed.begin(), mixed.end(), program->mixed);
  std::copy(steps.begin(), steps.end(), program->steps);
  std::copy(texts.steps.begin(), texts.steps.end(), program->text);
  std::copy(texts.pool.begin(), texts.pool.end(), program->pool);
  program->compiled = compiled;
  program->compiled.mixed = program->mixed;
  program->compiled.steps = program->steps;
  program->compiled.text = program->text;
  program->compiled.pool = program->pool;
  g_programs.push_back(std::move(program));
  return static_cast<int32_t>(g_programs.size() - 1);
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Byte-for-byte equality, eight bytes at a time: expressions are short, and a library call
// would cost more than the comparison.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  // Whole 8-byte words, then one last word ending at byte n - 1 that may overlap: for 13 bytes,
  // bytes 0..7 and then 5..12.
  if (n >= 8) {
    for (uint32_t i = 0; i + 8 <= n; i += 8) {
      if (Load64(a + i) != Load64(b + i)) return false;
    }
    return Load64(a + n - 8) == Load64(b + n - 8);
  }
  // Two overlapping 4-byte words: for 6 bytes, bytes 0..3 and 2..5.
  if (n >= 4) return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

const CompiledExpression* CachedCompiled(const uint8_t* expr, uint32_t length) {
  // Keys are created on first use, so a call after ClearCompiledCache starts with an empty table.
  if (!g_keys) g_keys.reset(new Key[kCacheEntries]);
  Key& key = g_keys[Slot(expr, length)];
  // A match of address and length is checked against the stored bytes too, since the address may
  // now hold another expression; a kNotCompiled key is not rechecked, and an empty expression
  // needs no comparison.
  if (key.bytes != expr || key.length != length ||
      (key.program != kNotCompiled && length > 0 &&
       !SameBytes(g_programs[size_t(key.program)]->copy, expr, length))) {
    // A collision simply replaces the slot's key; the program it pointed to stays in the pool
    // until the next full clear.
    key = Key{expr, length, CompileIntoCache(expr, length)};
  }
  if (key.program == kNotCompiled) return nullptr;
  return &g_programs[size_t(key.program)]->compiled;
}

}  // namespace

bool RunCompiled(const CompiledExpression& compiled, bool int_arith) {
  // In integer mode the value is not returned here: callers read the result from the evaluator's
  // state.
  if (int_arith) {
    int64_t value;
    return RunCompiledInteger(compiled, &value);
  }
  // Real arithmetic runs the mixed steps; text forms and non-program forms go to the token loop.
  if (!g_compiled_forms_enabled || compiled.form != CompiledForm::kProgram) return false;
  return RunMixedSteps(compiled);
}

bool RunIntStepsValue(const CompiledExpression& compiled, int64_t* value) {
  // Called from QuickIntegerValue for shapes it has no inline case for.
  return RunIntValue(compiled.steps, compiled.int_count, value);
}

// For expressions outside a loaded script's records; the first call at an address compiles it,
// later calls reuse it.
bool RunCached(const uint8_t* expr, uint32_t length, bool int_arith) {
  if (!g_compiled_forms_enabled) return false;
  const CompiledExpression* compiled = CachedCompiled(expr, length);
  return compiled != nullptr && RunCompiled(*compiled, int_arith);
}

void ClearCompiledCache() {
  // Frees every cached program; pointers handed out by CachedCompiled are no longer valid after
  // this.
  g_keys.reset();
  g_programs.clear();
}

// Off makes every entry point here and in expr_quick.h return false without touching the cache.
void EnableCompiledForms(bool on) {
  g_compiled_forms_enabled = on;
}

}  // namespace corvane::vm::expr
