// Argument access: turns the running instruction's argument records into values a command
// handler can use. A handler calls FetchArguments once, first thing, with its own command number,
// then reads the slots by position. Given(id) maps an argument id to the position that supplies
// it (0 when the instruction leaves it out); reading position 0 yields 0, an empty text and
// variable 0, so handlers can read absent arguments as their defaults.
//
// The slots are process-wide and overwritten by the next instruction's fetch: a handler that
// needs a value later copies it.
#pragma once
#include <cstdint>

namespace corvane::vm {

// Capacity of a string argument's text buffer, NUL included.
constexpr uint32_t kArgumentTextCapacity = 4096;
// Argument ids with a presence entry (0..99).
constexpr int kPresenceEntries = 100;

// Clears the presence map, then evaluates every record of the running instruction by the value
// kind of (command, id) and applies its range check. Stops at the first failing check, reports
// its error and returns -1; returns 0 otherwise.
int FetchArguments(int command);
// Same contract; string arguments are evaluated with integer arithmetic whatever their selector
// (the form calls use).
int FetchArgumentsForCall(int command);

namespace argument_detail {
extern int g_presence_set_count;  // presence entries the last fetch set
void ClearPresenceMap();
}  // namespace argument_detail

// Clears the presence map, all that a fetch does for an instruction without records.
inline void ClearArguments() {
  if (argument_detail::g_presence_set_count != 0) argument_detail::ClearPresenceMap();
}

// The position (1..255) that supplies argument id, or 0.
int Given(int id);

// Slot readers. Positions outside 1..255 read as an absent argument.
int64_t Integer(int position);
// NUL-terminated, at most kArgumentTextCapacity - 1 bytes; "" for an absent argument.
const char* Text(int position);
uint32_t TextLength(int position);

// A deferred argument: the unevaluated expression bytes. expr is nullptr when absent.
struct CompiledExpression;
struct DeferredExpression {
  const uint8_t* expr = nullptr;
  uint32_t length = 0;
  int32_t selector = 0;
  const CompiledExpression* compiled = nullptr;  // its compiled form, when it has one
};
DeferredExpression Deferred(int position);

// The operator the script wrote: 0 "=", 1 "+=", 2 "-=", 3 "*=", 4 "/=" (5..8 only for LET).
int32_t Operator(int position);

// The variable an argument's expression referred to last. A negative element means an
// out-of-range reference: commands skip the store without an error.
struct OutputVariableRef {
  int32_t number = 0;
  int64_t element = 0;
  bool whole = false;
};
OutputVariableRef OutputVariable(int position);

// The argument id and selector of a position (for handlers that walk records in order).
int32_t ArgumentId(int position);
int32_t Selector(int position);

}  // namespace corvane::vm
