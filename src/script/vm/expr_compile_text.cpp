// The text compiler: expressions that build a text from literals, string variables and numbers
// ("item" + str(i % 10) + name), or compare two such texts, become text programs
// (expr_compiled.h). The tokens are first read into a small tree, so that each operand's byte
// span is known: a number converted with "s" is compiled as an integer sub-program from its
// span, and everything else must be a literal, a string variable, a concatenation or (at the
// top) an equality of two texts. A variable is taken as a string variable when it is used as a
// text; the program checks that at run time and leaves the expression to the token loop when
// it is not.
#include <cstring>

#include "base/bytes.h"
#include "base/dbcs.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_arith.h"
#include "script/vm/expr_compile_internal.h"
#include "script/vm/expr_limits.h"
#include "script/vm/expr_text_literal.h"
#include "script/vm/variables.h"

namespace corvane::vm::compile {
namespace {

constexpr int kMaxNodes = 64;
constexpr int kMaxTextSteps = 64;
constexpr int kMaxOpenLists = 8;

// One operand or operator of the tree. Numeric material (literals, numeric operators, index
// lists) is kept only as a byte span: it is compiled as a whole when "s" converts it.
struct Node {
  uint8_t opcode = 0;    // 'M', 'H', 's', '+', '=', '!', or 'n' for numeric material
  bool numeric = false;  // made of numeric material and variables only
  int8_t left = -1;
  int8_t right = -1;
  uint8_t kind = 0;    // 'H': the reference kind
  int32_t number = 0;  // 'H': the variable
  uint32_t start = 0;  // the byte span of the node's tokens
  uint32_t end = 0;
  const uint8_t* operand = nullptr;  // 'M': the operand bytes
  uint32_t operand_length = 0;
};

struct Tree {
  Node nodes[kMaxNodes];
  int count = 0;
  int root = -1;
};

// Reads the tokens into the tree; false when they are not all of the kinds a text program
// takes, or do not form one expression.
bool BuildTree(const uint8_t* expr, uint32_t length, Tree* tree) {
  int stack[kMaxNodes];
  int top = 0;
  struct Open {
    int top;
    uint32_t start;
  } opens[kMaxOpenLists];
  int open_count = 0;
  uint32_t pos = 0;
  auto add = [&](const Node& node) {
    if (tree->count >= kMaxNodes || top >= kMaxNodes) return false;
    tree->nodes[tree->count] = node;
    stack[top++] = tree->count++;
    return true;
  };
  while (pos < length) {
    if (length - pos < 3) return false;
    const uint8_t opcode = expr[pos];
    const uint32_t size = LoadU16(expr + pos + 1);
    if (size > length - pos - 3) return false;
    const uint8_t* operand = expr + pos + 3;
    const uint32_t start = pos;
    pos += 3 + size;
    Node node;
    node.start = start;
    node.end = pos;
    switch (opcode) {
      case 'M':
        if (size == 0) return false;
        node.opcode = 'M';
        node.operand = operand;
        node.operand_length = size;
        if (!add(node)) return false;
        break;
      case 'H':
        if (size < 3) return false;
        node.opcode = 'H';
        node.numeric = true;
        node.kind = operand[0] == 0x60 ? kReferenceGrave : operand[0] == 0x23 ? kReferenceHash : 0;
        node.number = LoadU16(operand + 1);
        if (!add(node)) return false;
        break;
      case 'B':
      case 'W':
      case 'I':
      case 'L':
      case 'F':
        node.opcode = 'n';
        node.numeric = true;
        if (!add(node)) return false;
        break;
      case ',':
        break;
      case 'V':
        if (open_count >= kMaxOpenLists) return false;
        opens[open_count++] = Open{top, start};
        break;
      case ')': {
        // An element: numeric material as a whole.
        if (open_count == 0) return false;
        const Open open = opens[--open_count];
        for (int j = open.top; j < top; ++j) {
          if (!tree->nodes[stack[j]].numeric) return false;
        }
        top = open.top;
        node.opcode = 'n';
        node.numeric = true;
        node.start = open.start;
        if (!add(node)) return false;
        break;
      }
      case 'R':
      case 's': {
        if (top < 1 || (open_count > 0 && top <= opens[open_count - 1].top)) return false;
        const Node& child = tree->nodes[stack[top - 1]];
        if (!child.numeric) return false;
        node.opcode = opcode == 'R' ? 'n' : 's';
        node.numeric = opcode == 'R';
        node.left = int8_t(stack[top - 1]);
        node.start = child.start;
        --top;
        if (!add(node)) return false;
        break;
      }
      default: {
        expr::BinaryPair binary{};
        const bool text_operator = opcode == '+' || opcode == '=' || opcode == '!';
        if (!text_operator && !expr::NumericBinary(opcode, &binary)) return false;
        if (top < 2 || (open_count > 0 && top - 2 < opens[open_count - 1].top)) return false;
        const Node& l = tree->nodes[stack[top - 2]];
        const Node& r = tree->nodes[stack[top - 1]];
        node.numeric = l.numeric && r.numeric;
        if (!text_operator && !node.numeric) return false;
        node.opcode = node.numeric ? 'n' : opcode;
        node.left = int8_t(stack[top - 2]);
        node.right = int8_t(stack[top - 1]);
        node.start = l.start;
        top -= 2;
        if (!add(node)) return false;
        break;
      }
    }
  }
  if (top != 1 || open_count != 0) return false;
  tree->root = stack[0];
  return true;
}

// Decodes a literal exactly as the "M" token does; false when the token loop would report it
// (a text of 4096 bytes or more).
bool DecodeLiteral(const uint8_t* operand, uint32_t length, std::string* out) {
  char text[kStringCapacity];
  uint32_t text_length = 0;
  if (!expr::DecodeTextLiteral(operand, length, text, &text_length)) return false;
  out->assign(text, text_length);
  return true;
}

struct Emitter {
  const uint8_t* expr;
  const Tree& tree;
  std::vector<IntStep>* int_steps;
  size_t first_int_step;
  TextStorage* texts;
  size_t first_pool;
  int emitted = 0;

  bool Emit(const TextStep& step) {
    if (emitted >= kMaxTextSteps) return false;
    texts->steps.push_back(step);
    ++emitted;
    return true;
  }

  // Steps that leave one text on the stack.
  bool Text(int index) {
    const Node& node = tree.nodes[index];
    TextStep step{};
    switch (node.opcode) {
      case 'M': {
        std::string literal;
        if (!DecodeLiteral(node.operand, node.operand_length, &literal)) return false;
        step.code = TextCode::kLiteral;
        step.offset = uint32_t(texts->pool.size() - first_pool);
        step.length = uint32_t(literal.size());
        texts->pool += literal;
        return Emit(step);
      }
      case 'H':
        if (node.kind != 0 || node.number < kFirstUserVariable) return false;
        step.code = TextCode::kVariable;
        step.number = node.number;
        return Emit(step);
      case 's': {
        const Node& child = tree.nodes[node.left];
        const size_t before = int_steps->size();
        if (!CompileIntegerSteps(expr + child.start, child.end - child.start, int_steps)) {
          return false;
        }
        step.code = TextCode::kNumber;
        step.offset = uint32_t(before - first_int_step);
        step.count = uint16_t(int_steps->size() - before);
        return Emit(step);
      }
      case '+':
        step.code = TextCode::kConcat;
        return Text(node.left) && Text(node.right) && Emit(step);
      default:
        return false;
    }
  }

  bool Program() {
    const Node& root = tree.nodes[tree.root];
    if (root.numeric) return false;  // a number: the numeric compiler's business
    if (root.opcode == '=' || root.opcode == '!') {
      TextStep step{};
      step.code = root.opcode == '=' ? TextCode::kEqual : TextCode::kNotEqual;
      return Text(root.left) && Text(root.right) && Emit(step);
    }
    return Text(tree.root);
  }
};

}  // namespace

bool CompileTextProgram(const uint8_t* expr, uint32_t length, std::vector<IntStep>* int_steps,
                        TextStorage* texts, CompiledExpression* out) {
  if (length == 0 || expr == nullptr) return false;
  Tree tree;
  if (!BuildTree(expr, length, &tree)) return false;
  const size_t int_mark = int_steps->size();
  const size_t step_mark = texts->steps.size();
  const size_t pool_mark = texts->pool.size();
  Emitter emitter{expr, tree, int_steps, int_mark, texts, pool_mark};
  if (!emitter.Program() || int_steps->size() - int_mark > 255) {
    int_steps->resize(int_mark);
    texts->steps.resize(step_mark);
    texts->pool.resize(pool_mark);
    return false;
  }
  *out = CompiledExpression{};
  out->form = CompiledForm::kText;
  out->int_count = uint8_t(int_steps->size() - int_mark);
  out->text_count = uint8_t(emitter.emitted);
  return true;
}

}  // namespace corvane::vm::compile
