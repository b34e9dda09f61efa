// GOSUB and RETURN instructions decoded once, when their script loads, for the quick call paths.
//
// The usual call names a label resolved at load time and passes integers; the usual return gives
// integers back. Whether an instruction has that form depends only on its records, so it is
// decided once: such an instruction gets a CallSite with the compiled forms of its values, their
// numbers and the counts of its descriptor, and running it checks nothing of its records again.
// Every other GOSUB or RETURN has none and always goes through the generic handler.
#pragma once
#include <cstdint>
#include <vector>

namespace corvane::script {
struct ScriptProgram;
}

namespace corvane::vm {

struct CompiledExpression;
struct RegInstr;
struct ScriptTask;
struct VarSlot;
namespace slots {
struct Builder;
}

constexpr int kCallSiteValueCount = 16;

// Argument ids of the integer values: GOSUB parameters start at id 1 (id 0 is the label), RETURN
// results at id 0.
constexpr int kParamIntBase = 1, kResultIntBase = 0;

// The counts packed into a GOSUB or RETURN descriptor: integers in bits 3..7, reals in bits 0..2
// (times 4) and 14..15, texts in bits 9..13.
struct CallCounts {
  uint8_t ints, reals, strings;
};
constexpr CallCounts UnpackCallCounts(uint16_t d) {
  return CallCounts{uint8_t((d >> 3) & 0x1F), uint8_t((d & 0x07) * 4 + ((d >> 14) & 0x03)),
                    uint8_t((d >> 9) & 0x1F)};
}

struct CallSite {
  // The compiled forms of the value records, one per value, in the order of their numbers;
  // each is an integer program read with integer arithmetic.
  const CompiledExpression* values = nullptr;
  uint32_t given = 0;       // bit i: integer value i (1..16) is passed
  uint8_t value_count = 0;  // 0: a GOSUB with its label alone, a RETURN without values
  bool dense = false;       // the values are numbers 1..value_count
  uint8_t ints = 0, reals = 0, strings = 0;  // the counts of the descriptor
  uint16_t label = 0;                        // GOSUB: the label index resolved at load (not 0)
  uint8_t number[kCallSiteValueCount] = {};  // value k is integer value number[k]
  // The fast executor's register code of value k (expr_slots.h), nullptr when it has none; the
  // compiled form decides when the code gives way. code_at[k]: its offset while it is built.
  const RegInstr* code[kCallSiteValueCount] = {};
  int32_t code_at[kCallSiteValueCount] = {};
  // The usual values need no code: value k is the slot left[k] alone (right[k] nullptr), or
  // left[k] and right[k] with the IntAction action[k] between them; nullptr: run the code.
  const VarSlot* left[kCallSiteValueCount] = {};
  const VarSlot* right[kCallSiteValueCount] = {};
  uint8_t action[kCallSiteValueCount] = {};
};

struct CallSiteStore {
  std::vector<CallSite> sites;
  std::vector<const CallSite*> by_instruction;  // nullptr where an instruction has none
};

// Decodes every GOSUB and RETURN of a program whose handlers are bound and whose expressions are
// compiled into program->call_site_store and points program->call_sites at it (left nullptr when
// the program has no such instruction).
void BuildCallSites(script::ScriptProgram* program);

// For the fast executor's records, built after the call sites: the register code of every
// site's values into the script's code and slot table, and, once those stop growing, the
// sites pointed at it.
void TranslateCallValues(script::ScriptProgram* program, slots::Builder* builder);
void BindCallValues(script::ScriptProgram* program, const std::vector<RegInstr>& code);

}  // namespace corvane::vm
