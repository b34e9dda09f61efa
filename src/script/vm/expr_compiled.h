// Compiled expressions: numeric argument expressions decoded once into short step lists, so that
// evaluating them reads no token headers and calls no table entry per token.
//
// Every argument record of a loaded script gets a CompiledExpression (CompileScriptExpressions,
// run by the loader); expressions met elsewhere are compiled on first use into a small cache
// keyed by their address (expr_cache.h). An expression is compiled only when each of its
// tokens is a literal, "R", a numeric binary operator, "," or a variable (read, or referenced
// with kinds 1 and 2), with index lists; of the system variables, all but the indirect ones
// (50, 51, 52, 70), whose readers are plain reads of the runtime's state. Such an expression has
// two forms:
//   - mixed steps: one step per token, run with the arithmetic of the evaluation mode (real
//     arithmetic outside index lists in even modes);
//   - integer steps: for odd modes, where every value is an integer. Operand tokens are fused
//     into the operator that consumes them ("i 7 /" is one step dividing by 7; "a[j]" with one
//     index is one operand), so a typical expression runs in a handful of steps.
// At run time anything unusual (a variable that does not exist or holds strings, an index outside
// its dimension, fewer indices than dimensions) abandons the compiled form before anything is
// changed, and the token loop evaluates the expression from the start, with its errors. The
// results, the last-variable record and the indices of the last closed list are exactly those
// of the token loop.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/vm/expr_arith.h"
#include "script/vm/expr_slot_types.h"
#include "script/vm/fast_ops.h"

namespace corvane::script {
struct ScriptProgram;
}

namespace corvane::vm {

// --- Mixed steps: one per token ------------------------------------------------------------------

enum class MixedCode : uint8_t {
  kPushInt,
  kPushReal,
  kRead,       // H, kind 0
  kReference,  // H, kinds 1 and 2
  kOpen,       // V
  kClose,      // )
  kNegate,
  kBinary,
};

struct MixedStep {
  MixedCode code;
  bool int_arith;  // inside an index list: integer arithmetic whatever the mode
  uint8_t kind;    // reference kind; kBinary: the operator's opcode (see NumericBinary)
  uint8_t count;   // kClose: number of indices
  int32_t number;  // variable
  union {
    int64_t integer;
    double real;
  };
};
static_assert(sizeof(MixedStep) == 16, "a script holds one per compiled token");

// --- Integer steps: operands fused into their operators
// -------------------------------------------

// Where a step's operand comes from.
enum class IntSource : uint8_t {
  kNone,          // the step takes no operand (negate, a general element)
  kStack,         // popped from the stack
  kImmediate,     // `value`
  kVariable,      // element 0 of variable `number`, read (kind 0)
  kReference,     // variable `number` as a reference of kind `kind`
  kElementByVar,  // variable `number` at the one index held by variable `value` (kind 0)
  kElementByImm,  // variable `number` at the one index `value` (kind 0)
  // System variables (below 1000, not the indirect ones): their readers compute the value.
  kSystem,             // element 0 of system variable `number`, read
  kSystemReference,    // a reference to a system variable: always 0
  kSystemElementByImm  // system variable `number` at the one index `value` (kind 0)
};

// What a step does with its operand.
enum class IntAction : uint8_t {
  kPush,  // push the operand
  kAdd,
  kSub,
  kMul,
  kDiv,
  kRem,
  kAnd,
  kOr,
  kXor,
  kLogAnd,
  kLogOr,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEq,
  kGreaterEq,
  kNegate,   // the top element, negated
  kElement,  // pops `count` indices, pushes element or reference (kind) of variable `number`
};

struct IntStep {
  IntAction action;
  IntSource source;
  uint8_t kind;
  uint8_t count;
  int32_t number;
  int64_t value;
};
static_assert(sizeof(IntStep) == 16, "a script holds one per compiled operator or operand");

// --- Text steps: texts built from literals, string variables and numbers ------------------------

// A text program runs on the evaluator's own stack and string buffers, as the token loop would,
// but with its literals decoded once and its numbers computed by integer sub-programs.
enum class TextCode : uint8_t {
  kLiteral,   // push the text at pool + offset (length bytes)
  kVariable,  // push a copy of element 0 of string variable `number`
  kNumber,    // push the decimal text of the integer sub-program at steps + offset (count steps)
  kConcat,    // join the two texts on top ("+")
  kEqual,     // the two texts on top are equal ("=")
  kNotEqual,  // ... differ ("!")
};

struct TextStep {
  TextCode code;
  uint8_t unused = 0;
  uint16_t count = 0;
  int32_t number = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};
static_assert(sizeof(TextStep) == 16, "a script holds one per text operand or operator");

// --- One expression ------------------------------------------------------------------------------

enum class CompiledForm : uint8_t {
  kTokenLoop,  // not compiled: the token loop evaluates it
  kProgram,    // the numeric step lists below
  kText,       // a text program (integer arithmetic only)
};

// The commonest integer programs run without the step loop: one operand (a literal, a plain
// variable or a system variable's element 0), or two such operands and an operator.
enum class IntShape : uint8_t {
  kSteps,     // the general loop
  kLiteral,   // steps[0] pushes an immediate
  kVariable,  // steps[0] pushes a plain variable
  kSystem,    // steps[0] pushes element 0 of a system variable
  kPair,      // steps[0] pushes one of those operands, steps[1] applies another to it
};

struct CompiledExpression {
  CompiledForm form = CompiledForm::kTokenLoop;
  IntShape shape = IntShape::kSteps;
  uint8_t mixed_count = 0;
  uint8_t int_count = 0;
  uint8_t text_count = 0;
  const MixedStep* mixed = nullptr;
  const IntStep* steps = nullptr;  // the integer steps (of a text program: its sub-programs)
  const TextStep* text = nullptr;  // a text program's steps
  const char* pool = nullptr;      // a text program's decoded literals
};

// Where the compiler appends a text program's steps and literals.
struct TextStorage {
  std::vector<TextStep> steps;
  std::string pool;
};

// Storage of a script's compiled expressions: one per argument record, in instruction order.
struct CompiledScript {
  std::vector<CompiledExpression> expressions;
  std::vector<const CompiledExpression*> by_instruction;  // instruction i's first record's
  std::vector<MixedStep> mixed_steps;
  std::vector<IntStep> int_steps;
  TextStorage texts;
  std::vector<FastOp> fast_ops;  // one per instruction (BuildFastOps)
  // The executor's register code and the slot table it reads through (expr_slots.h).
  std::unique_ptr<SlotTable> slot_table;
  std::vector<RegInstr> reg_code;
  std::vector<RegTarget> reg_targets;
};

// Compiles every argument record of a loaded program into program->compiled and points
// program->compiled_records at it. Records whose bytes are not an expression (jump targets,
// resolved labels) simply stay uncompiled.
void CompileScriptExpressions(script::ScriptProgram* program);

// Compiles one expression, appending its steps to the vectors; false (nothing appended) when it
// is not of the compiled kind. The pointers in `out` are left null: the caller sets them once
// the vectors stop growing (from the counts and the sizes before the call). Text programs are
// compiled only when `texts` is given.
bool CompileExpression(const uint8_t* expr, uint32_t length, std::vector<MixedStep>* mixed,
                       std::vector<IntStep>* int_steps, CompiledExpression* out,
                       TextStorage* texts = nullptr);

// Points a compiled expression at its steps once the storage stops growing; `first` holds the
// sizes of the vectors (mixed, integer, text steps, pool) before the expression was compiled.
struct StorageMarks {
  uint32_t mixed = 0, ints = 0, text = 0, pool = 0;
};
void BindCompiledStorage(CompiledExpression* c, const StorageMarks& first,
                         const std::vector<MixedStep>& mixed, const std::vector<IntStep>& ints,
                         const TextStorage* texts);

namespace expr {

// Runs a compiled expression in the given arithmetic and leaves the evaluator's state as the
// token loop would. False, having changed nothing, when the token loop must run it instead.
bool RunCompiled(const CompiledExpression& compiled, bool int_arith);

}  // namespace expr
}  // namespace corvane::vm
