// Building register code from integer programs, and filling slot tables (expr_slots.h).
#include "script/vm/expr_slots.h"

#include "script/vm/call_slots.h"
#include "script/vm/execution_context.h"
#include "script/vm/loop_pass.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

// What the pass counter slot points at outside loops; never written (slots that are written
// are variables).
int64_t g_no_loop_pass = 0;

}  // namespace

// Re-aims each slot at the current variable storage. Constants point at their own `constant`
// field. Loop pass and call value slots are left to their own aiming functions. A variable slot is
// usable only when its record exists, is an integer and holds at least one element; otherwise ptr
// becomes nullptr.
void RefreshSlots(SlotTable* table) {
  for (VarSlot& slot : table->slots) {
    switch (slot.kind) {
      case SlotKind::kConstant:
        slot.ptr = &slot.constant;
        slot.bound = 0;
        break;
      case SlotKind::kLoopPass:
        break;  // aimed by AimLoopPassSlot
      case SlotKind::kCallValue:
        break;  // RefreshCallSlots, below
      case SlotKind::kVariable: {
        VariableRecord* record = store::VariableAt(slot.number);
        if (record != nullptr && record->type == VarType::kInteger && !record->ints.empty()) {
          slot.ptr = record->ints.data();
          // Only one-dimensional arrays get a bound: dim_count 1 with dims[0] 10 gives bound 10,
          // while a scalar or a two-dimensional array gives 0.
          slot.bound = record->dim_count == 1 ? record->dims[0] : 0;
        } else {
          slot.ptr = nullptr;
          slot.bound = 0;
        }
        break;
      }
    }
  }
  RefreshCallSlots(table);
  const VariableRecord* pass = store::VariableAt(kLoopPassVariable);
  // AimLoopPassSlotNow reads this flag: when variable 48 is not an integer, the pass slot is made
  // unusable.
  table->loop_pass_integer = pass != nullptr && pass->type == VarType::kInteger;
  table->generation = store::g_storage_generation;
}

// The table must have a loop pass entry, since `slot` is dereferenced without a null test.
void AimLoopPassSlotNow(SlotTable* table, const ScriptTask* task) {
  VarSlot* slot = table->loop_pass;
  if (!table->loop_pass_integer || !g_loop_pass_inline) {
    slot->ptr = nullptr;
    return;
  }
  // As RunningLoopPass reads it.
  const int depth = task != nullptr ? task->loop_depth : 0;
  // Depth 2 selects loop_stack[1], the innermost frame. Depth 0, a null task or a depth above
  // kMaxLoopDepth all fall back to g_no_loop_pass.
  LoopFrame* loop =
      depth > 0 && depth <= kMaxLoopDepth ? task->loop_stack[depth - 1].get() : nullptr;
  slot->ptr = loop != nullptr ? &loop->pass : &g_no_loop_pass;
}

namespace slots {
namespace {

// Caps both the node pool and the reader's stack. A program needing more than 64 nodes makes Read
// fail, and Translate then returns -1.
constexpr int kMaxNodes = 64;

// The program read into a tree, so that each operator knows whether its operands are slots.
struct Node {
  enum Kind : uint8_t { kSlot, kSystem, kSystemElement, kNegate, kIndex, kBinary } kind;
  IntAction action = IntAction::kPush;
  uint32_t slot = 0;  // kSlot; kIndex: the array
  int32_t number = 0;
  int64_t value = 0;
  int left = -1, right = -1;  // kNegate, kIndex: left only
};

// Returns the index of an existing matching slot, or appends a new one. Matching keys: loop pass
// has one shared entry, variables match on number, constants on value, call values on both number
// and literal index. For example, literal 5 used twice yields one slot.
uint32_t SlotOf(SlotTable* table, SlotKind kind, int32_t number, int64_t constant) {
  std::vector<VarSlot>& slots = table->slots;
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const VarSlot& s = slots[i];
    if (s.kind != kind) continue;
    if (kind == SlotKind::kLoopPass || (kind == SlotKind::kVariable && s.number == number) ||
        (kind == SlotKind::kConstant && s.constant == constant) ||
        (kind == SlotKind::kCallValue && s.number == number && s.constant == constant)) {
      return i;
    }
  }
  VarSlot slot;
  slot.kind = kind;
  slot.number = number;
  slot.constant = constant;
  slots.push_back(slot);
  return uint32_t(slots.size() - 1);
}

class TreeReader {
 public:
  explicit TreeReader(SlotTable* table) : table_(table) {}

  // The root of the program's only value, or -1.
  int Read(const IntStep* steps, int count) {
    for (int k = 0; k < count; ++k) {
      if (!Step(steps[k])) return -1;
    }
    return depth_ == 1 ? stack_[0] : -1;
  }

  const Node& At(int n) const { return nodes_[n]; }

 private:
  // Returns -1 when the pool is full. Push rejects negative nodes, so the failure reaches Read.
  int Add(const Node& node) {
    if (node_count_ >= kMaxNodes) return -1;
    nodes_[node_count_] = node;
    return node_count_++;
  }
  int SlotNode(SlotKind kind, int32_t number, int64_t constant) {
    Node node{Node::kSlot};
    node.slot = SlotOf(table_, kind, number, constant);
    return Add(node);
  }
  // Variable 48 maps to the shared pass slot. Other numbers below kFirstUserVariable become
  // kSystem nodes read at run time rather than slots.
  int VariableNode(int32_t number) {
    if (number == kLoopPassVariable) return SlotNode(SlotKind::kLoopPass, number, 0);
    if (number < kFirstUserVariable) {
      Node node{Node::kSystem};
      node.number = number;
      return Add(node);
    }
    return SlotNode(SlotKind::kVariable, number, 0);
  }
  int IndexNode(int32_t array, int index) {
    // A negative index means building the index operand already failed.
    if (index < 0) return -1;
    Node node{Node::kIndex};
    node.slot = SlotOf(table_, SlotKind::kVariable, array, 0);
    node.left = index;
    return Add(node);
  }
  // The operand a step names, or -1 when it has none of the register forms.
  int Operand(const IntStep& step) {
    switch (step.source) {
      case IntSource::kImmediate:
        return SlotNode(SlotKind::kConstant, 0, step.value);
      case IntSource::kVariable:
      case IntSource::kSystem:
        return VariableNode(step.number);
      case IntSource::kElementByImm:
        return IndexNode(step.number, SlotNode(SlotKind::kConstant, 0, step.value));
      case IntSource::kElementByVar:
        // For this source, step.value holds the number of the variable used as the index.
        return IndexNode(step.number, VariableNode(int32_t(step.value)));
      case IntSource::kSystemElementByImm: {
        // param_int[2] and result_int[2] differ in number, so SlotOf gives them separate call
        // value slots.
        if (step.number == kIntParamVariable || step.number == kIntResultVariable) {
          return SlotNode(SlotKind::kCallValue, step.number, step.value);
        }
        Node node{Node::kSystemElement};
        node.number = step.number;
        node.value = step.value;
        return Add(node);
      }
      default:
        return -1;
    }
  }
  bool Push(int node) {
    if (node < 0 || depth_ >= kMaxNodes) return false;
    stack_[depth_++] = node;
    return true;
  }
  bool Step(const IntStep& step) {
    switch (step.action) {
      case IntAction::kPush:
        return Push(Operand(step));
      case IntAction::kNegate: {
        if (depth_ < 1) return false;
        Node node{Node::kNegate};
        node.left = stack_[--depth_];
        return Push(Add(node));
      }
      case IntAction::kElement: {
        // One index, read, of a user variable: the index is the value on top.
        if (step.count != 1 || step.kind != 0 || step.number < kFirstUserVariable || depth_ < 1) {
          return false;
        }
        const int index = stack_[--depth_];
        return Push(IndexNode(step.number, index));
      }
      default: {
        Node node{Node::kBinary};
        node.action = step.action;
        // With a stack source, both operands are popped, the right one first because it was pushed
        // last. Otherwise the step itself names the right operand and the stack top is the left.
        if (step.source == IntSource::kStack) {
          if (depth_ < 2) return false;
          node.right = stack_[--depth_];
          node.left = stack_[--depth_];
        } else {
          if (depth_ < 1) return false;
          node.right = Operand(step);
          node.left = stack_[--depth_];
          // The pop above has already happened, but returning false abandons the whole Read, so
          // the stack is not reused.
          if (node.right < 0) return false;
        }
        return Push(Add(node));
      }
    }
  }

  // stack_ holds node indices of values not yet consumed, in postfix order.
  SlotTable* table_;
  Node nodes_[kMaxNodes];
  int node_count_ = 0;
  int stack_[kMaxNodes];
  int depth_ = 0;
};

RegCode SlotCode(IntAction action) {
  // This relies on kSlotAdd..kSlotGreaterEq following IntAction's kAdd..kGreaterEq order. For
  // example, kSub is kAdd+1, which maps to kSlotAdd+1 = kSlotSub. Only actions in that range map
  // correctly.
  return RegCode(uint8_t(RegCode::kSlotAdd) + uint8_t(action) - uint8_t(IntAction::kAdd));
}
RegCode StackCode(IntAction action) {
  return RegCode(uint8_t(RegCode::kStackAdd) + uint8_t(action) - uint8_t(IntAction::kAdd));
}

// The code of `slot op acc` as one instruction: the operator itself when its operands commute,
// the mirrored comparison, or the reversed forms of -, / and %.
RegCode SwappedSlotCode(IntAction action) {
  // Here acc holds the right operand. For `3 < x`: x is loaded, then kSlotGreater with the slot
  // holding 3 computes x > 3. Commuting operators fall to default unchanged.
  switch (action) {
    case IntAction::kSub:
      return RegCode::kSlotSubFrom;
    case IntAction::kDiv:
      return RegCode::kSlotDivInto;
    case IntAction::kRem:
      return RegCode::kSlotRemInto;
    case IntAction::kLess:
      return RegCode::kSlotGreater;
    case IntAction::kGreater:
      return RegCode::kSlotLess;
    case IntAction::kLessEq:
      return RegCode::kSlotGreaterEq;
    case IntAction::kGreaterEq:
      return RegCode::kSlotLessEq;
    default:
      return SlotCode(action);
  }
}

class Emitter {
 public:
  Emitter(const TreeReader& tree, std::vector<RegInstr>* out) : tree_(tree), out_(out) {}

  // Code leaving node n's value in acc, the stack as it was; false when too deep.
  bool Emit(int n) {
    const Node& node = tree_.At(n);
    switch (node.kind) {
      case Node::kSlot:
        Put(RegCode::kLoad, node.slot);
        return true;
      case Node::kSystem:
        Put(RegCode::kSystem, 0, node.number);
        return true;
      case Node::kSystemElement:
        Put(RegCode::kSystemElement, 0, node.number, node.value);
        return true;
      case Node::kNegate:
        if (!Emit(node.left)) return false;
        Put(RegCode::kNegate);
        return true;
      case Node::kIndex:
        if (!Emit(node.left)) return false;
        Put(RegCode::kIndex, node.slot);
        return true;
      case Node::kBinary:
        break;
    }
    // A right slot is tried first so operand order is kept. A left slot uses the swapped code.
    // Otherwise, for (a+b)*(c+d): load a, add b, push, load c, add d, then a stack multiply pops
    // a+b.
    const Node& left = tree_.At(node.left);
    const Node& right = tree_.At(node.right);
    if (right.kind == Node::kSlot) {
      if (!Emit(node.left)) return false;
      Put(SlotCode(node.action), right.slot);
      return true;
    }
    if (left.kind == Node::kSlot) {
      if (!Emit(node.right)) return false;
      Put(SwappedSlotCode(node.action), left.slot);
      return true;
    }
    if (!Emit(node.left)) return false;
    // depth_ counts pushes still waiting for their stack operator. Going past kMaxRegStack fails
    // the whole translation, so the stale count is never reused.
    if (++depth_ > kMaxRegStack) return false;
    Put(RegCode::kPush);
    if (!Emit(node.right)) return false;
    --depth_;
    Put(StackCode(node.action));
    return true;
  }

 private:
  void Put(RegCode code, uint32_t slot = 0, int32_t number = 0, int64_t value = 0) {
    RegInstr in;
    in.code = code;
    in.slot_index = slot;
    in.number = number;
    in.value = value;
    out_->push_back(in);
  }

  const TreeReader& tree_;
  std::vector<RegInstr>* out_;
  int depth_ = 0;
};

// Lists the codes whose slot_index BindSlots must turn into a pointer. kSystem and kSystemElement
// carry variable numbers instead.
bool UsesSlot(RegCode code) {
  return code == RegCode::kLoad || code == RegCode::kIndex ||
         (code >= RegCode::kSlotAdd && code <= RegCode::kSlotRemInto);
}

}  // namespace

// Appends one program's code and returns its start. Slots are kept as indices because later
// push_backs may reallocate the slot vector. On failure, both vectors shrink back to their earlier
// sizes, so a rejected program leaves nothing behind.
int32_t Translate(const IntStep* steps, int count, Builder* builder) {
  const size_t slots_before = builder->table->slots.size();
  const size_t code_before = builder->code->size();
  TreeReader tree(builder->table);
  const int root = tree.Read(steps, count);
  Emitter emitter(tree, builder->code);
  if (root < 0 || !emitter.Emit(root)) {
    builder->table->slots.resize(slots_before);
    builder->code->resize(code_before);
    return -1;
  }
  // A default RegInstr has code kEnd, which terminates the program.
  builder->code->push_back(RegInstr{});  // kEnd
  return int32_t(code_before);
}

RegTarget TranslateTarget(const IntStep* steps, int count, Builder* builder) {
  RegTarget target;
  // Only a lone push can be a target. Anything else returns kNone without adding slots.
  if (count != 1 || steps[0].action != IntAction::kPush) return target;
  const IntStep& step = steps[0];
  SlotTable* table = builder->table;
  switch (step.source) {
    case IntSource::kVariable:
      // System variables are rejected as plain targets. The element forms do not check the array's
      // number.
      if (step.number < kFirstUserVariable) return target;
      target.kind = RegTarget::kVariable;
      target.array_index = SlotOf(table, SlotKind::kVariable, step.number, 0);
      break;
    case IntSource::kElementByImm:
      target.kind = RegTarget::kElement;
      target.array_index = SlotOf(table, SlotKind::kVariable, step.number, 0);
      target.index_index = SlotOf(table, SlotKind::kConstant, 0, step.value);
      break;
    case IntSource::kElementByVar:
      target.kind = RegTarget::kElement;
      target.array_index = SlotOf(table, SlotKind::kVariable, step.number, 0);
      target.index_index = SlotOf(table, SlotKind::kVariable, int32_t(step.value), 0);
      break;
    default:
      break;
  }
  return target;
}

// Must run after every Translate and TranslateTarget for this table, because the pointers go into
// `slots`. SlotOf keeps at most one loop pass entry. call_params and call_results are not filled
// here.
void BindSlots(SlotTable* table, std::vector<RegInstr>* code) {
  table->loop_pass = nullptr;
  table->call_values.clear();
  for (VarSlot& slot : table->slots) {
    if (slot.kind == SlotKind::kLoopPass) table->loop_pass = &slot;
    if (slot.kind == SlotKind::kCallValue) table->call_values.push_back(&slot);
  }
  for (RegInstr& in : *code) {
    if (UsesSlot(in.code)) in.slot = &table->slots[in.slot_index];
  }
  table->generation = 0;  // filled when the executor first runs
}

// Uses indices from TranslateTarget on the same table. A kVariable target leaves `index` null.
void BindTarget(SlotTable* table, RegTarget* target) {
  if (target->kind == RegTarget::kNone) return;
  target->array = &table->slots[target->array_index];
  if (target->kind == RegTarget::kElement) target->index = &table->slots[target->index_index];
}

// A one-off evaluation with a throwaway table. It returns 0 when the program has no register form,
// 1 with *value set on success, or -1 when RunRegCode fails. The slots are validated and aimed at
// the running task before the code runs.
int RunProgramOnce(const IntStep* steps, int count, int64_t* value) {
  SlotTable table;
  std::vector<RegInstr> code;
  Builder builder{&table, &code};
  const int32_t start = Translate(steps, count, &builder);
  if (start < 0) return 0;
  BindSlots(&table, &code);
  ValidateSlots(&table);
  AimLoopPassSlot(&table, Exec().running_task);
  AimCallSlots(&table, Exec().running_task);
  return RunRegCode(&code[size_t(start)], value) ? 1 : -1;
}

// Like RunProgramOnce, but for a LET target. It returns 0 for unsupported forms, and otherwise 1
// or -1 according to RegTargetElement.
int TargetOnce(const IntStep* steps, int count, int64_t** element) {
  SlotTable table;
  std::vector<RegInstr> code;
  Builder builder{&table, &code};
  RegTarget target = TranslateTarget(steps, count, &builder);
  if (target.kind == RegTarget::kNone) return 0;
  BindSlots(&table, &code);
  BindTarget(&table, &target);
  ValidateSlots(&table);
  return RegTargetElement(target, element) ? 1 : -1;
}

}  // namespace slots
}  // namespace corvane::vm
