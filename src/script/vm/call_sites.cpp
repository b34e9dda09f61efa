// Decoding GOSUB and RETURN instructions for the quick call paths (call_sites.h).
#include "script/vm/call_sites.h"

#include "script/vm/control_flow.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_slots.h"
#include "script/vm/script_program.h"

namespace corvane::vm {
namespace {

// Reads records [first, count) as integer values with ids int_base..int_base + 15, each numbered
// once and in increasing order, each an integer program read with integer arithmetic. False when
// any record is of another kind: the generic handler then copies the values.
bool DecodeIntegerValues(const script::ArgRecord* records, const CompiledExpression* compiled,
                         int first, int count, int int_base, CallSite* site) {
  if (count - first > kCallSiteValueCount) return false;
  int previous = 0;
  for (int p = first; p < count; ++p) {
    const script::ArgRecord& record = records[p];
    const int number = int(record.arg_id) - int_base + 1;
    if (number <= previous || number > kCallSiteValueCount) return false;
    if (RealArithmeticSelector(record.selector)) return false;
    if (compiled[p].form != CompiledForm::kProgram) return false;
    site->number[site->value_count++] = uint8_t(number);
    site->given |= 1u << number;
    previous = number;
  }
  site->values = compiled + first;
  site->dense = site->given == (2u << site->value_count) - 2;
  return true;
}

void SetCounts(uint16_t descriptor, CallSite* site) {
  const CallCounts counts = UnpackCallCounts(descriptor);
  site->ints = counts.ints;
  site->reals = counts.reals;
  site->strings = counts.strings;
}

// A GOSUB naming a label resolved at load (record 1, id 0) and passing integers only.
bool DecodeGosub(const script::ScriptProgram& program, int32_t pc, CallSite* site) {
  const int count = program.arg_counts[pc];
  const script::ArgRecord* records = program.arg_records[pc];
  if (count < 1 || records[0].arg_id != 0 || records[0].gosub_label() == 0) return false;
  site->label = records[0].gosub_label();
  SetCounts(program.descriptors[pc], site);
  return DecodeIntegerValues(records, program.compiled_records[pc], 1, count, kParamIntBase, site);
}

// A RETURN giving integers only (or nothing).
bool DecodeReturn(const script::ScriptProgram& program, int32_t pc, CallSite* site) {
  SetCounts(program.descriptors[pc], site);
  return DecodeIntegerValues(program.arg_records[pc], program.compiled_records[pc], 0,
                             program.arg_counts[pc], kResultIntBase, site);
}

}  // namespace

void BuildCallSites(script::ScriptProgram* program) {
  CallSiteStore& store = program->call_site_store;
  store = CallSiteStore{};
  program->call_sites = nullptr;
  if (program->handler_pair[1] == nullptr || program->arg_records == nullptr ||
      program->compiled_records == nullptr || program->descriptors == nullptr) {
    return;
  }
  const int32_t n = program->instruction_count;
  std::vector<int32_t> site_of(size_t(n), -1);
  for (int32_t pc = 0; pc < n; ++pc) {
    const CommandHandler handler = program->handler_pair[1][pc];
    CallSite site;
    const bool decoded = handler == &CmdGosub    ? DecodeGosub(*program, pc, &site)
                         : handler == &CmdReturn ? DecodeReturn(*program, pc, &site)
                                                 : false;
    if (!decoded) continue;
    site_of[size_t(pc)] = int32_t(store.sites.size());
    store.sites.push_back(site);
  }
  if (store.sites.empty()) return;
  // The records are pointed at once the vector stops growing.
  store.by_instruction.assign(size_t(n), nullptr);
  for (int32_t pc = 0; pc < n; ++pc) {
    if (site_of[size_t(pc)] >= 0) {
      store.by_instruction[size_t(pc)] = &store.sites[size_t(site_of[size_t(pc)])];
    }
  }
  program->call_sites = store.by_instruction.data();
}

void TranslateCallValues(script::ScriptProgram* program, slots::Builder* builder) {
  for (CallSite& site : program->call_site_store.sites) {
    for (int k = 0; k < site.value_count; ++k) {
      site.code_at[k] = slots::Translate(site.values[k].steps, site.values[k].int_count, builder);
    }
  }
}

namespace {

// A value's code of one slot, or of two slots and an operator, as the site's own operands.
void FuseValueCode(CallSite* site, int k) {
  const RegInstr* code = site->code[k];
  if (code == nullptr || code[0].code != RegCode::kLoad) return;
  if (code[1].code == RegCode::kEnd) {
    site->left[k] = code[0].slot;
    return;
  }
  if (code[1].code < RegCode::kSlotAdd || code[1].code > RegCode::kSlotGreaterEq ||
      code[2].code != RegCode::kEnd) {
    return;
  }
  site->left[k] = code[0].slot;
  site->right[k] = code[1].slot;
  site->action[k] =
      uint8_t(uint8_t(IntAction::kAdd) + uint8_t(code[1].code) - uint8_t(RegCode::kSlotAdd));
}

}  // namespace

void BindCallValues(script::ScriptProgram* program, const std::vector<RegInstr>& code) {
  for (CallSite& site : program->call_site_store.sites) {
    for (int k = 0; k < site.value_count; ++k) {
      site.code[k] = site.code_at[k] >= 0 ? &code[size_t(site.code_at[k])] : nullptr;
      FuseValueCode(&site, k);
    }
  }
}

}  // namespace corvane::vm
