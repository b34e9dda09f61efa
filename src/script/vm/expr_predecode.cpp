// The pre-decoded form of numeric expressions. The first evaluation of an expression decodes its
// tokens once into a short list of instructions kept in a cache; later evaluations run that
// list in one loop: no token headers to read, no table call per token, values in registers.
//
// Only expressions whose every step is known to need nothing else take this form: literals,
// "R", the numeric binary operators, "," and variables numbered 1000 and above (read, or
// referenced with kinds 1 and 2), with index lists. At run time anything unusual (a variable that
// does not exist or holds strings, an index outside its dimension, fewer indices than
// dimensions) abandons the attempt before anything is changed, and the token loop evaluates the
// expression from the start, with its errors. The results, the last-variable record and the
// indices of the last closed list are exactly those of the token loop.
#include "script/vm/expr_predecode.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "script/vm/expr_arith.h"
#include "script/vm/expr_state.h"
#include "script/vm/variable_store.h"

namespace corvane::vm::expr {
namespace {

constexpr int kMaxInstructions = 24;
constexpr uint32_t kMaxCachedBytes = 160;
constexpr int kMaxFastDepth = 32;
constexpr int kCacheBits = 12;
constexpr size_t kCacheEntries = size_t(1) << kCacheBits;

enum class Code : uint8_t {
  kPushInt,
  kPushReal,
  kRead,       // H, kind 0
  kReference,  // H, kinds 1 and 2
  kOpen,       // V
  kClose,      // )
  kNegate,
  kBinary,
};

struct Instruction {
  Code code;
  bool int_arith;  // inside an index list: integer arithmetic whatever the mode
  uint8_t kind;
  uint8_t count;  // kClose: number of indices
  int32_t number;
  union {
    int64_t integer;
    double real;
    BinaryPair binary;
  };
};

// A decoded expression, with a copy of its bytes so that a reused address is never mistaken.
struct Program {
  uint8_t count = 0;
  uint8_t copy[kMaxCachedBytes];
  Instruction code[kMaxInstructions];
};

// The cache: a small direct-mapped table of keys (where an expression was met) pointing into a
// pool of programs. The pool is emptied when it is full.
constexpr int32_t kNotDecodable = -1;
constexpr size_t kMaxPrograms = 4096;
struct Key {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  int32_t program = kNotDecodable;
};

std::unique_ptr<Key[]> g_keys;
std::vector<Program> g_programs;
bool g_enabled = true;

// Fibonacci hashing of the address and length: neighbouring expressions land far apart.
size_t Slot(const uint8_t* bytes, uint32_t length) {
  const uint64_t key = reinterpret_cast<uintptr_t>(bytes) ^ (uint64_t(length) << 40);
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits));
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

// Byte-for-byte equality, eight bytes at a time (expressions are short).
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  if (n >= 4 && n < 8) {
    return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  }
  if (n < 8) {
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  for (uint32_t i = 0; i + 8 <= n; i += 8) {
    if (Load64(a + i) != Load64(b + i)) return false;
  }
  return Load64(a + n - 8) == Load64(b + n - 8);
}

// One stack entry of the decoder's simulation: the list depth it was pushed at.
struct SimEntry {
  int8_t depth;
  bool placeholder;
};

// Decodes the tokens; false when the expression is not of the pre-decodable kind.
bool Decode(const uint8_t* expr, uint32_t length, Program* entry) {
  SimEntry stack[kMaxFastDepth];
  int top = 0;
  int depth = 0;
  struct Open {
    int32_t number;
    uint8_t kind;
    int position;
  } opens[kMaxIndices + 1];
  int count = 0;
  uint32_t pos = 0;
  auto push = [&](bool placeholder) {
    if (top >= kMaxFastDepth) return false;
    stack[top++] = SimEntry{static_cast<int8_t>(depth), placeholder};
    return true;
  };
  while (pos < length) {
    if (length - pos < 3 || count >= kMaxInstructions) return false;
    const uint8_t opcode = expr[pos];
    const uint32_t size = LoadU16(expr + pos + 1);
    if (size > length - pos - 3) return false;
    const uint8_t* operand = expr + pos + 3;
    pos += 3 + size;
    Instruction in{};
    in.int_arith = depth > 0;
    BinaryPair binary;
    switch (opcode) {
      case 'B':
      case 'W':
      case 'I':
      case 'L': {
        const uint32_t need = opcode == 'B' ? 1 : opcode == 'W' ? 2 : opcode == 'I' ? 4 : 8;
        if (size < need) return false;
        in.code = Code::kPushInt;
        in.integer = opcode == 'B'   ? int64_t(int8_t(operand[0]))
                     : opcode == 'W' ? int64_t(int16_t(LoadU16(operand)))
                     : opcode == 'I' ? int64_t(LoadI32(operand))
                                     : int64_t(LoadU64(operand));
        if (!push(false)) return false;
        break;
      }
      case 'F': {
        if (size < 8) return false;
        in.code = Code::kPushReal;
        const uint64_t bits = LoadU64(operand);
        std::memcpy(&in.real, &bits, sizeof in.real);
        if (!push(false)) return false;
        break;
      }
      case ',':
        continue;
      case 'H':
      case 'V': {
        if (size < 3) return false;
        in.kind = operand[0] == 0x60 ? kReferenceGrave : operand[0] == 0x23 ? kReferenceHash : 0;
        in.number = LoadU16(operand + 1);
        if (in.number < kFirstUserVariable) return false;
        if (opcode == 'H') {
          in.code = in.kind == 0 ? Code::kRead : Code::kReference;
          if (!push(false)) return false;
        } else {
          if (depth >= kMaxIndices) return false;
          in.code = Code::kOpen;
          opens[depth] = Open{in.number, in.kind, top};
          if (!push(true)) return false;
          ++depth;
        }
        break;
      }
      case ')': {
        if (depth == 0) return false;
        --depth;
        const Open& open = opens[depth];
        const int indices = top - open.position - 1;
        if (indices < 0 || indices > kMaxIndices) return false;
        for (int j = open.position + 1; j < top; ++j) {
          if (stack[j].depth != depth + 1 || stack[j].placeholder) return false;
        }
        in.code = Code::kClose;
        in.int_arith = depth > 0;
        in.number = open.number;
        in.kind = open.kind;
        in.count = static_cast<uint8_t>(indices);
        top = open.position;
        if (!push(false)) return false;
        break;
      }
      case 'R':
        if (top < 1 || stack[top - 1].depth != depth || stack[top - 1].placeholder) return false;
        in.code = Code::kNegate;
        break;
      default:
        if (!NumericBinary(opcode, &binary)) return false;
        if (top < 2) return false;
        for (int j = top - 2; j < top; ++j) {
          if (stack[j].depth != depth || stack[j].placeholder) return false;
        }
        --top;
        in.code = Code::kBinary;
        in.kind = opcode;  // the integer operators are inlined by opcode
        in.binary = binary;
        break;
    }
    entry->code[count++] = in;
  }
  if (depth != 0) return false;
  entry->count = static_cast<uint8_t>(count);
  return true;
}

// The integer operators by opcode, so that they inline into the loop below (the same functions
// as NumericBinary gives).
inline int64_t IntBinary(uint8_t opcode, int64_t l, int64_t r) {
  switch (opcode) {
    case '+':
      return IntAdd(l, r);
    case '-':
      return IntSub(l, r);
    case '*':
      return IntMul(l, r);
    case '/':
      return IntDiv(l, r);
    case '%':
      return IntRem(l, r);
    case 'A':
      return IntAnd(l, r);
    case 'O':
      return IntOr(l, r);
    case '^':
      return IntXor(l, r);
    case '&':
      return IntLogAnd(l, r);
    case '|':
      return IntLogOr(l, r);
    case '=':
      return IntEqual(l, r);
    case '!':
      return IntNotEqual(l, r);
    case '<':
      return IntLess(l, r);
    case '>':
      return IntGreater(l, r);
    case 'S':
      return IntLessEq(l, r);
    default:
      return IntGreaterEq(l, r);
  }
}

// Runs the instructions; false (with nothing changed) when the token loop must take over.
// The result of a one-element expression: element 0 and the last variable, as the token loop
// leaves them.
template <bool kIntMode>
void CommitSingle(int64_t integer, double real, const LastVariable& last) {
  EvalState& s = g_eval;
  s.top = 1;
  s.depth = 0;
  s.next_slot = 1;
  s.failed = false;
  s.slots[0] = 0;
  s.ints[0] = kIntMode ? integer : 0;
  s.reals[0] = kIntMode ? 0 : real;
  s.last = last;
  s.last_index_count = 0;
}

// Expressions of one literal or one variable (most LET targets and values) skip the loop.
template <bool kIntMode>
bool ExecuteSingle(const Instruction& in) {
  if (in.code == Code::kPushInt) {
    CommitSingle<kIntMode>(in.integer, static_cast<double>(in.integer), LastVariable{});
    return true;
  }
  const VariableRecord* record = store::VariableAt(in.number);
  if (record == nullptr) return false;
  const LastVariable last{in.number, 0, false, 0};
  if (record->type == VarType::kInteger) {
    const int64_t v = record->ints[0];
    CommitSingle<kIntMode>(v, static_cast<double>(v), last);
    return true;
  }
  if (record->type == VarType::kReal) {
    const double v = record->reals[0];
    CommitSingle<kIntMode>(kIntMode ? TruncateToInt64(v) : 0, v, last);
    return true;
  }
  return false;
}

// A literal or a plain variable read as an operand of the mode; false when the variable does not
// exist or holds strings.
template <bool kIntMode>
[[gnu::always_inline]] inline bool Operand(const Instruction& in, int64_t* integer, double* real,
                                           LastVariable* last) {
  if (in.code == Code::kPushInt) {
    *integer = in.integer;
    *real = static_cast<double>(in.integer);
    return true;
  }
  const VariableRecord* record = store::VariableAt(in.number);
  if (record == nullptr) return false;
  *last = LastVariable{in.number, 0, false, 0};
  if (record->type == VarType::kInteger) {
    *integer = record->ints[0];
    *real = static_cast<double>(*integer);
    return true;
  }
  if (record->type == VarType::kReal) {
    *real = record->reals[0];
    if (kIntMode) *integer = TruncateToInt64(*real);
    return true;
  }
  return false;
}

bool IsOperand(const Instruction& in) {
  return in.code == Code::kPushInt || in.code == Code::kRead;
}

// Two operands and a binary operator (most conditions and counter updates) skip the loop.
template <bool kIntMode>
bool ExecutePair(const Program& entry) {
  LastVariable last;
  int64_t li = 0, ri = 0;
  double lr = 0, rr = 0;
  if (!Operand<kIntMode>(entry.code[0], &li, &lr, &last)) return false;
  if (!Operand<kIntMode>(entry.code[1], &ri, &rr, &last)) return false;
  const Instruction& op = entry.code[2];
  if (kIntMode) {
    CommitSingle<true>(IntBinary(op.kind, li, ri), 0, last);
  } else {
    CommitSingle<false>(0, op.binary.real(lr, rr), last);
  }
  return true;
}

// The general loop, kept out of line so that the short forms above do not pay for its frame.
template <bool kIntMode>
[[gnu::noinline]] bool ExecuteLoop(const Program& entry) {
  int64_t ints[kMaxFastDepth];
  double reals[kMaxFastDepth];
  int top = 0;
  LastVariable last;
  int64_t indices[kMaxIndices];
  int index_count = 0;
  for (int i = 0; i < entry.count; ++i) {
    const Instruction& in = entry.code[i];
    const bool int_arith = kIntMode || in.int_arith;
    switch (in.code) {
      case Code::kPushInt:
        if (int_arith) {
          ints[top++] = in.integer;
        } else {
          reals[top++] = static_cast<double>(in.integer);
        }
        break;
      case Code::kPushReal:
        if (int_arith) {
          ints[top++] = TruncateToInt64(in.real);
        } else {
          reals[top++] = in.real;
        }
        break;
      case Code::kRead: {
        last = LastVariable{in.number, 0, false, 0};
        const VariableRecord* record = store::VariableAt(in.number);
        if (record == nullptr) return false;
        if (record->type == VarType::kInteger) {
          if (int_arith) {
            ints[top++] = record->ints[0];
          } else {
            reals[top++] = static_cast<double>(record->ints[0]);
          }
        } else if (record->type == VarType::kReal) {
          if (int_arith) {
            ints[top++] = TruncateToInt64(record->reals[0]);
          } else {
            reals[top++] = record->reals[0];
          }
        } else {
          return false;
        }
        break;
      }
      case Code::kReference: {
        last = LastVariable{in.number, 0, false, in.kind};
        const VariableRecord* record = store::VariableAt(in.number);
        if (record == nullptr || record->type == VarType::kUndeclared) return false;
        const int64_t reference = MakeReference(in.number, 0);
        if (int_arith) {
          ints[top++] = reference;
        } else {
          reals[top++] = static_cast<double>(reference);
        }
        break;
      }
      case Code::kOpen:
        last = LastVariable{in.number, 0, false, in.kind};
        ints[top] = 0;
        reals[top] = 0;
        ++top;
        break;
      case Code::kClose: {
        const int first = top - in.count;
        for (int j = 0; j < in.count; ++j) indices[j] = ints[first + j];
        index_count = in.count;
        top = first - 1;
        last = LastVariable{in.number, 0, false, in.kind};
        const VariableRecord* record = store::VariableAt(in.number);
        if (record == nullptr || record->type == VarType::kUndeclared) return false;
        const int64_t element = LinearElementIndex(*record, indices, in.count);
        if (element < 0) return false;
        last.element = element;
        if (in.kind != 0) {
          const int64_t reference = MakeReference(in.number, element);
          if (int_arith) {
            ints[top++] = reference;
          } else {
            reals[top++] = static_cast<double>(reference);
          }
        } else if (record->type == VarType::kInteger) {
          if (int_arith) {
            ints[top++] = record->ints[element];
          } else {
            reals[top++] = static_cast<double>(record->ints[element]);
          }
        } else if (record->type == VarType::kReal) {
          if (int_arith) {
            ints[top++] = TruncateToInt64(record->reals[element]);
          } else {
            reals[top++] = record->reals[element];
          }
        } else {
          return false;
        }
        break;
      }
      case Code::kNegate:
        if (int_arith) {
          ints[top - 1] = Wrap(0 - uint64_t(ints[top - 1]));
        } else {
          reals[top - 1] = -reals[top - 1];
        }
        break;
      case Code::kBinary:
        --top;
        if (int_arith) {
          ints[top - 1] = IntBinary(in.kind, ints[top - 1], ints[top]);
        } else {
          reals[top - 1] = in.binary.real(reals[top - 1], reals[top]);
        }
        break;
    }
  }
  EvalState& s = g_eval;
  s.top = top;
  s.depth = 0;
  s.next_slot = 1;
  s.failed = false;
  s.slots[0] = 0;
  s.ints[0] = (kIntMode && top > 0) ? ints[0] : 0;
  s.reals[0] = (!kIntMode && top > 0) ? reals[0] : 0;
  s.last = last;
  s.last_index_count = index_count;
  for (int j = 0; j < index_count; ++j) s.last_indices[j] = indices[j];
  return true;
}

template <bool kIntMode>
[[gnu::always_inline]] inline bool Execute(const Program& entry) {
  if (entry.count == 1 && IsOperand(entry.code[0])) return ExecuteSingle<kIntMode>(entry.code[0]);
  if (entry.count == 3 && entry.code[2].code == Code::kBinary && IsOperand(entry.code[0]) &&
      IsOperand(entry.code[1])) {
    return ExecutePair<kIntMode>(entry);
  }
  return ExecuteLoop<kIntMode>(entry);
}

// The program of an expression met at this address for the first time (or with other bytes).
int32_t DecodeInto(const uint8_t* expr, uint32_t length) {
  if (length > kMaxCachedBytes) return kNotDecodable;
  if (g_programs.size() >= kMaxPrograms) {
    g_programs.clear();
    for (size_t i = 0; i < kCacheEntries; ++i) g_keys[i] = Key{};
  }
  Program program;
  if (!Decode(expr, length, &program)) return kNotDecodable;
  if (length > 0) std::memcpy(program.copy, expr, length);  // expr may be null when empty
  g_programs.push_back(program);
  return static_cast<int32_t>(g_programs.size() - 1);
}

}  // namespace

bool RunPredecoded(const uint8_t* expr, uint32_t length, bool int_arith) {
  if (!g_enabled) return false;
  if (!g_keys) g_keys.reset(new Key[kCacheEntries]);
  Key& key = g_keys[Slot(expr, length)];
  if (key.bytes != expr || key.length != length ||
      (key.program != kNotDecodable &&
       !SameBytes(g_programs[size_t(key.program)].copy, expr, length))) {
    const int32_t program = DecodeInto(expr, length);
    key = Key{expr, length, program};
  }
  if (key.program == kNotDecodable) return false;
  const Program& program = g_programs[size_t(key.program)];
  return int_arith ? Execute<true>(program) : Execute<false>(program);
}

void ClearPredecodedCache() {
  g_keys.reset();
  g_programs.clear();
}

void EnablePredecoding(bool on) {
  g_enabled = on;
}
bool PredecodingEnabled() {
  return g_enabled;
}

}  // namespace corvane::vm::expr
