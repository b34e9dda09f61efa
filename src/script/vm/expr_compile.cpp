// The expression compiler: token bytes -> mixed steps (one per token, checked for the shapes the
// compiled form can run) -> integer steps (operands fused into the operators that consume them).
#include <cstring>

#include "base/bytes.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_compile_internal.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_state.h"
#include "script/vm/script_program.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variables.h"

namespace corvane::vm {
namespace {

// Decoded and fused steps both fit arrays of this size, since fusing never adds steps; 64 also
// fits the uint8_t counts stored in CompiledExpression.
constexpr int kMaxSteps = 64;      // longer expressions stay with the token loop
// Decode rejects any expression whose simulated stack would grow past this, so the compiled forms
// never need a deeper value stack.
constexpr int kMaxFastDepth = 32;  // the compiled forms' value stack

// One stack entry of the decoder's simulation: the list depth it was pushed at.
struct SimEntry {
  // Lets ')' and the operators check that they consume only values built at their own list level,
  // not values of an enclosing list.
  int8_t depth;
  // True for the entry a 'V' pushes to mark where its index list starts; no operator may consume
  // it.
  bool placeholder;
};

// Decodes the tokens into mixed steps; false when the expression is not of the compiled kind.
bool Decode(const uint8_t* expr, uint32_t length, MixedStep* steps, int* step_count) {
  SimEntry stack[kMaxFastDepth];
  int top = 0;
  int depth = 0;
  // For each open index list: its variable, its reference kind and the stack position of its
  // placeholder, from which ')' counts the indices.
  struct Open {
    int32_t number;
    uint8_t kind;
    int position;
  } opens[kMaxIndices + 1];
  int count = 0;
  uint32_t pos = 0;
  // Returns false once the simulated stack is full, which makes Decode reject the expression.
  auto push = [&](bool placeholder) {
    if (top >= kMaxFastDepth) return false;
    stack[top++] = SimEntry{static_cast<int8_t>(depth), placeholder};
    return true;
  };
  while (pos < length) {
    // Each token is an opcode byte, a 16-bit operand size and the operand; a truncated header or a
    // 65th step rejects the expression.
    if (length - pos < 3 || count >= kMaxSteps) return false;
    const uint8_t opcode = expr[pos];
    const uint32_t size = LoadU16(expr + pos + 1);
    // Written as a subtraction, which cannot underflow after the check above, so a huge size
    // cannot wrap past the end.
    if (size > length - pos - 3) return false;
    const uint8_t* operand = expr + pos + 3;
    // Advanced before the switch so that the ',' case can continue without losing its place.
    pos += 3 + size;
    MixedStep in{};
    // Marks the steps inside an index list, where depth is above zero.
    in.int_arith = depth > 0;
    expr::BinaryPair binary{};
    switch (opcode) {
      case 'B':
      case 'W':
      case 'I':
      case 'L': {
        // The opcode sets the operand width, and the value is sign-extended from that width: a 'B'
        // operand of 0xFF gives -1 and a 'W' of 0x8000 gives -32768.
        const uint32_t need = opcode == 'B' ? 1 : opcode == 'W' ? 2 : opcode == 'I' ? 4 : 8;
        if (size < need) return false;
        in.code = MixedCode::kPushInt;
        in.integer = opcode == 'B'   ? int64_t(int8_t(operand[0]))
                     : opcode == 'W' ? int64_t(int16_t(LoadU16(operand)))
                     : opcode == 'I' ? int64_t(LoadI32(operand))
                                     : int64_t(LoadU64(operand));
        if (!push(false)) return false;
        break;
      }
      case 'F': {
        if (size < 8) return false;
        in.code = MixedCode::kPushReal;
        const uint64_t bits = LoadU64(operand);
        // Copies the eight bytes as the double's bit pattern.
        std::memcpy(&in.real, &bits, sizeof in.real);
        if (!push(false)) return false;
        break;
      }
      // Separators between indices emit no step; continue skips the append at the end of the loop.
      case ',':
        continue;
      case 'H':
      case 'V': {
        if (size < 3) return false;
        // The first operand byte chooses the reference kind, with any other value meaning a plain
        // variable; the variable number follows in 16 bits.
        in.kind = operand[0] == 0x60 ? kReferenceGrave : operand[0] == 0x23 ? kReferenceHash : 0;
        in.number = LoadU16(operand + 1);
        // The indirect system variables resolve their indices in a way of their own.
        if (IsIndirectSystemVariable(in.number)) return false;
        // A plain 'H' reads the value and any other kind pushes a reference; either way one
        // finished value is pushed.
        if (opcode == 'H') {
          in.code = in.kind == 0 ? MixedCode::kRead : MixedCode::kReference;
          if (!push(false)) return false;
        } else {
          // Nesting is limited to kMaxIndices lists; the placeholder's position is stored before
          // it is pushed, so it equals top at that moment.
          if (depth >= kMaxIndices) return false;
          in.code = MixedCode::kOpen;
          opens[depth] = Open{in.number, in.kind, top};
          if (!push(true)) return false;
          ++depth;
        }
        break;
      }
      // Closes the innermost list: everything above its placeholder must be a finished value
      // pushed one level deeper. For V x, B 1, B 2, ) with the placeholder at position p, indices
      // is 2, the stack is cut back to p and the element is pushed as one value.
      case ')': {
        if (depth == 0) return false;
        --depth;
        const Open& open = opens[depth];
        const int indices = top - open.position - 1;
        if (indices < 0 || indices > kMaxIndices) return false;
        for (int j = open.position + 1; j < top; ++j) {
          if (stack[j].depth != depth + 1 || stack[j].placeholder) return false;
        }
        in.code = MixedCode::kClose;
        // Recomputed after the decrement, so the element counts as integer arithmetic only when it
        // sits inside an enclosing list.
        in.int_arith = depth > 0;
        in.number = open.number;
        in.kind = open.kind;
        in.count = static_cast<uint8_t>(indices);
        top = open.position;
        if (!push(false)) return false;
        break;
      }
      // Negation replaces the top value in place, so the stack size is unchanged; that value must
      // be a finished one at the current level.
      case 'R':
        if (top < 1 || stack[top - 1].depth != depth || stack[top - 1].placeholder) return false;
        in.code = MixedCode::kNegate;
        break;
      default:
        // Any byte that is neither a token handled above nor a numeric operator leaves the
        // expression to the token loop.
        if (!expr::NumericBinary(opcode, &binary)) return false;
        if (top < 2) return false;
        for (int j = top - 2; j < top; ++j) {
          if (stack[j].depth != depth || stack[j].placeholder) return false;
        }
        // Two operands at the current level become one result, so the simulated stack shrinks by
        // one.
        --top;
        in.code = MixedCode::kBinary;
        in.kind = opcode;
        break;
    }
    steps[count++] = in;
  }
  // An index list still open at the end rejects the expression.
  if (depth != 0) return false;
  *step_count = count;
  return true;
}

// Only called with bytes that NumericBinary accepted, so the default stands for 'Z'.
IntAction ActionOf(uint8_t opcode) {
  switch (opcode) {
    case '+':
      return IntAction::kAdd;
    case '-':
      return IntAction::kSub;
    case '*':
      return IntAction::kMul;
    case '/':
      return IntAction::kDiv;
    case '%':
      return IntAction::kRem;
    case 'A':
      return IntAction::kAnd;
    case 'O':
      return IntAction::kOr;
    case '^':
      return IntAction::kXor;
    case '&':
      return IntAction::kLogAnd;
    case '|':
      return IntAction::kLogOr;
    case '=':
      return IntAction::kEqual;
    case '!':
      return IntAction::kNotEqual;
    case '<':
      return IntAction::kLess;
    case '>':
      return IntAction::kGreater;
    case 'S':
      return IntAction::kLessEq;
    default:
      return IntAction::kGreaterEq;
  }
}

// A literal in integer arithmetic (reals are truncated toward zero, as the token loop does).
bool LiteralValue(const MixedStep& s, int64_t* value) {
  // Reals are truncated as the token loop does: 2.9 gives 2, -2.9 gives -2, and NaN gives
  // INT64_MIN.
  if (s.code == MixedCode::kPushInt) {
    *value = s.integer;
    return true;
  }
  if (s.code == MixedCode::kPushReal) {
    *value = expr::TruncateToInt64(s.real);
    return true;
  }
  return false;
}

// The operand that starts at steps[i], if any: a literal, a variable read or reference, or an
// element with one literal or variable index. Returns the number of mixed steps it spans.
int OperandAt(const MixedStep* steps, int count, int i, IntStep* out) {
  const MixedStep& s = steps[i];
  int64_t literal = 0;
  if (LiteralValue(s, &literal)) {
    *out = IntStep{IntAction::kPush, IntSource::kImmediate, 0, 0, 0, literal};
    return 1;
  }
  // Numbers below kFirstUserVariable are system variables, which get sources of their own.
  const bool system = s.number < kFirstUserVariable;
  if (s.code == MixedCode::kRead) {
    *out = IntStep{
        IntAction::kPush, system ? IntSource::kSystem : IntSource::kVariable, 0, 0, s.number, 0};
    return 1;
  }
  if (s.code == MixedCode::kReference) {
    *out = IntStep{IntAction::kPush, system ? IntSource::kSystemReference : IntSource::kReference,
                   s.kind,           0,
                   s.number,         0};
    return 1;
  }
  // An element with one index spans three mixed steps: the plain kOpen, the index and a kClose of
  // count 1. For V x, B 3, ) the result is one push of x's element 3.
  if (s.code == MixedCode::kOpen && s.kind == 0 && i + 2 < count &&
      steps[i + 2].code == MixedCode::kClose && steps[i + 2].count == 1) {
    const MixedStep& index = steps[i + 1];
    if (system) {
      // System elements are fused only with a literal index; any other index keeps the separate
      // steps.
      if (!LiteralValue(index, &literal)) return 0;
      *out = IntStep{IntAction::kPush, IntSource::kSystemElementByImm, 0, 1, s.number, literal};
      return 3;
    }
    if (LiteralValue(index, &literal)) {
      *out = IntStep{IntAction::kPush, IntSource::kElementByImm, 0, 1, s.number, literal};
      return 3;
    }
    // An index read from a system variable is not fused.
    if (index.code == MixedCode::kRead && index.number >= kFirstUserVariable) {
      *out = IntStep{IntAction::kPush, IntSource::kElementByVar, 0, 1, s.number, index.number};
      return 3;
    }
  }
  return 0;
}

// Integer steps from mixed steps: an operand followed by a binary operator becomes one step.
int Fuse(const MixedStep* steps, int count, IntStep* out) {
  // Builds the output in order; n never exceeds the mixed count, since each output step consumes
  // at least one mixed step.
  int n = 0;
  int i = 0;
  while (i < count) {
    IntStep step{};
    const int span = OperandAt(steps, count, i, &step);
    if (span > 0) {
      i += span;
      // In postfix the operand just before an operator is its right-hand side, so the fused step
      // stands for pushing it and then applying the operator. For a 1 + the output is a push of a,
      // then an add with immediate 1: two steps instead of three.
      if (i < count && steps[i].code == MixedCode::kBinary) {
        step.action = ActionOf(steps[i].kind);
        ++i;
      }
      out[n++] = step;
      continue;
    }
    // These mixed steps start no operand: an operator whose operands are both already on the
    // stack, a negation, or the close of an element whose indices were pushed before it.
    const MixedStep& s = steps[i++];
    switch (s.code) {
      case MixedCode::kBinary:
        out[n++] = IntStep{ActionOf(s.kind), IntSource::kStack, 0, 0, 0, 0};
        break;
      case MixedCode::kNegate:
        out[n++] = IntStep{IntAction::kNegate, IntSource::kNone, 0, 0, 0, 0};
        break;
      case MixedCode::kClose:
        out[n++] = IntStep{IntAction::kElement, IntSource::kNone, s.kind, s.count, s.number, 0};
        break;
      default:  // kOpen: the integer form needs no placeholder
        break;
    }
  }
  return n;
}

// Operands read without any index: a literal, a user variable or a system variable.
bool IsSimpleOperand(IntSource source) {
  return source == IntSource::kImmediate || source == IntSource::kVariable ||
         source == IntSource::kSystem;
}

// Single pushes and operand-operator pairs get shapes of their own, and everything else gets
// kSteps; the pair test assumes the operator actions lie between kAdd and kGreaterEq in IntAction.
// The a 1 + example above is a kPair.
IntShape ShapeOf(const IntStep* steps, int count) {
  if (count == 1 && steps[0].action == IntAction::kPush) {
    if (steps[0].source == IntSource::kImmediate) return IntShape::kLiteral;
    if (steps[0].source == IntSource::kVariable) return IntShape::kVariable;
    if (steps[0].source == IntSource::kSystem) return IntShape::kSystem;
  }
  if (count == 2 && steps[0].action == IntAction::kPush && IsSimpleOperand(steps[0].source) &&
      IsSimpleOperand(steps[1].source) && steps[1].action >= IntAction::kAdd &&
      steps[1].action <= IntAction::kGreaterEq) {
    return IntShape::kPair;
  }
  return IntShape::kSteps;
}

}  // namespace

namespace compile {

bool CompileIntegerSteps(const uint8_t* expr, uint32_t length, std::vector<IntStep>* out) {
  MixedStep decoded[kMaxSteps];
  int count = 0;
  // Empty bytes are rejected; Decode writes only to local arrays, so on failure out is left
  // untouched.
  if (length == 0 || !Decode(expr, length, decoded, &count)) return false;
  IntStep fused[kMaxSteps];
  const int fused_count = Fuse(decoded, count, fused);
  out->insert(out->end(), fused, fused + fused_count);
  return true;
}

}  // namespace compile

// Turns the offsets recorded in StorageMarks into pointers. This must wait until the vectors stop
// growing, since appending may move their elements. Text pointers are set only for text programs,
// and only when text storage exists.
void BindCompiledStorage(CompiledExpression* c, const StorageMarks& first,
                         const std::vector<MixedStep>& mixed, const std::vector<IntStep>& ints,
                         const TextStorage* texts) {
  if (c->form == CompiledForm::kTokenLoop) return;
  c->mixed = mixed.data() + first.mixed;
  c->steps = ints.data() + first.ints;
  if (c->form == CompiledForm::kText && texts != nullptr) {
    c->text = texts->steps.data() + first.text;
    c->pool = texts->pool.data() + first.pool;
  }
}

bool CompileExpression(const uint8_t* expr, uint32_t length, std::vector<MixedStep>* mixed,
                       std::vector<IntStep>* int_steps, CompiledExpression* out,
                       TextStorage* texts) {
  *out = CompiledExpression{};
  MixedStep decoded[kMaxSteps];
  int count = 0;
  // A null pointer is rejected only when there are bytes to read; with length zero Decode yields
  // no steps, so the result is a kProgram of zero steps with shape kSteps.
  if (length > 0 && expr == nullptr) return false;
  if (!Decode(expr, length, decoded, &count)) {
    // Only bytes the numeric decoder rejects are offered to the text compiler, which appends
    // nothing when it fails.
    return texts != nullptr && compile::CompileTextProgram(expr, length, int_steps, texts, out);
  }
  IntStep fused[kMaxSteps];
  const int fused_count = Fuse(decoded, count, fused);
  // Mixed and integer steps are appended only after both passes have succeeded.
  mixed->insert(mixed->end(), decoded, decoded + count);
  int_steps->insert(int_steps->end(), fused, fused + fused_count);
  out->form = CompiledForm::kProgram;
  out->shape = ShapeOf(fused, fused_count);
  out->mixed_count = static_cast<uint8_t>(count);
  // Both counts are at most kMaxSteps, so narrowing them to uint8_t loses nothing.
  out->int_count = static_cast<uint8_t>(fused_count);
  return true;
}

// Rebuilds all of the program's compiled data: one CompiledExpression per argument record in
// instruction order, then pointer binding and the per-instruction index.
void CompileScriptExpressions(script::ScriptProgram* program) {
  CompiledScript& compiled = program->compiled;
  compiled = CompiledScript{};
  const int32_t n = program->instruction_count;
  size_t record_count = 0;
  // The total number of argument records, which is the length of the flat expressions array.
  for (int32_t i = 0; i < n; ++i) record_count += program->arg_counts[i];
  compiled.expressions.resize(record_count);
  // Where each expression's steps start; the pointers are set once the vectors are complete.
  std::vector<StorageMarks> starts(record_count);
  size_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    const script::ArgRecord* records = program->arg_records[i];
    for (int k = 0; k < program->arg_counts[i]; ++k, ++next) {
      const script::ArgRecord& r = records[k];
      // Marks are taken for every record, skipped ones too, so starts stays aligned with
      // expressions.
      starts[next] = {uint32_t(compiled.mixed_steps.size()), uint32_t(compiled.int_steps.size()),
                      uint32_t(compiled.texts.steps.size()), uint32_t(compiled.texts.pool.size())};
      // Jump targets and resolved labels live in the length field: they are not expressions.
      if (r.expr_offset > program->expression_size ||
          r.expr_length > program->expression_size - r.expr_offset) {
        // The bounds test avoids adding offset and length: with expression_size 100, offset 90 and
        // length 20, the length exceeds 100 - 90, so the record keeps its default-constructed
        // entry.
        continue;
      }
      // The result is ignored: a rejected expression keeps the entry that CompileExpression reset,
      // and no steps are appended for it.
      CompileExpression(program->expression_data + r.expr_offset, r.expr_length,
                        &compiled.mixed_steps, &compiled.int_steps, &compiled.expressions[next],
                        &compiled.texts);
    }
  }
  // Bound only after every record is compiled, because later appends could have moved earlier
  // steps.
  for (size_t e = 0; e < record_count; ++e) {
    BindCompiledStorage(&compiled.expressions[e], starts[e], compiled.mixed_steps,
                        compiled.int_steps, &compiled.texts);
  }
  compiled.by_instruction.resize(size_t(n));
  next = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Entry i points at instruction i's first record: for argument counts 2, 0 and 3 the offsets
    // are 0, 2 and 2.
    compiled.by_instruction[size_t(i)] = compiled.expressions.data() + next;
    next += program->arg_counts[i];
  }
  // Points into by_instruction's buffer, so it stays valid only while compiled is not rebuilt or
  // resized.
  program->compiled_records = compiled.by_instruction.data();
  BuildCallSites(program);  // before the executor's records, which translate the sites' values
  BuildFastOps(program);
}

}  // namespace corvane::vm
