/*
 * Parses a token stream by recursive descent into a typed Expr tree, then either turns that tree
 * into the VM's postfix byte tokens or folds it to a compile-time constant. ParseExpression runs a
 * Parser that climbs the precedence levels of kBinaryOperators from 1 to kMaxLevel, then the unary
 * operators, then the primaries. Each node gets its result type as it is built, so type errors are
 * reported while parsing. Callers ask NeedsRealArithmetic whether the tree must run in real
 * arithmetic and pass that flag to EmitExpression, which writes operands before their operator.
 * EvaluateConstant walks the same tree with the VM's own arithmetic instead of emitting it.
 */
#include "asm/expression.h"

#include <cstring>
#include <limits>

#include "base/dbcs.h"
#include "platform/encoding.h"
#include "script/vm/expr_arith.h"

namespace corvane::assembler {
namespace {

using Kind = Expr::Kind;

// Links an operator's source spelling to the one-byte token opcode emitted for it and to its
// precedence level, where 1 binds loosest.
struct BinaryOperator {
  std::string_view source;
  char opcode;
  int level;
};

// ParseLevel needs the levels to run without gaps from 1 to kMaxLevel. The opcodes '|' and '&'
// belong to || and &&, so bitwise or and bitwise and use 'O' and 'A'. The operators <= and >= use
// 'S' and 'Z'.
constexpr BinaryOperator kBinaryOperators[] = {
    {"||", '|', 1}, {"&&", '&', 2}, {"|", 'O', 3}, {"^", '^', 4},  {"&", 'A', 5},  {"==", '=', 6},
    {"!=", '!', 6}, {"<", '<', 7},  {">", '>', 7}, {"<=", 'S', 7}, {">=", 'Z', 7}, {"+", '+', 8},
    {"-", '-', 8},  {"*", '*', 9},  {"/", '/', 9}, {"%", '%', 9}};
constexpr int kMaxLevel = 9;

// Matches on the whole token text, so "<=" only matches when the lexer delivered it as one token.
// Tokens that are not punctuation never match.
const BinaryOperator* FindBinary(const Token& t) {
  if (t.kind != TokenKind::kPunct) return nullptr;
  for (const auto& op : kBinaryOperators) {
    if (op.source == t.text) return &op;
  }
  return nullptr;
}

// Turns an opcode back into its spelling for error messages, falling back to the opcode character
// itself.
std::string OperatorName(char opcode) {
  for (const auto& op : kBinaryOperators) {
    if (op.opcode == opcode) return std::string(op.source);
  }
  if (opcode == '~') return "~";
  if (opcode == '!') return "!";
  return std::string(1, opcode);
}

// These are modulo and bitwise and, or and xor. The parser rejects them on real operands, and Emit
// rejects them when the whole expression runs in real arithmetic.
bool IsIntegerOnly(char opcode) {
  return opcode == '%' || opcode == 'A' || opcode == 'O' || opcode == '^';
}

bool IsPunct(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunct && t.text == text;
}

// The system variables whose index list is a reference followed by optional indices.
bool IsIndirectSystemVariable(int number) {
  // ParseVariable skips its dimension-count check for these numbers.
  return number == 50 || number == 51 || number == 52 || number == 70;
}

// pos_ is a private cursor copied from the caller's position. Run is the only place that writes it
// back through out_pos_. The parser keeps references to the tokens and symbols, so it must not
// outlive them.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, size_t* pos, const SymbolLookup& symbols,
         std::string* error)
      : tokens_(tokens), pos_(*pos), out_pos_(pos), symbols_(symbols), error_(error) {}

  // Stores the final cursor even when parsing failed, so the caller sees where the parse stopped.
  std::unique_ptr<Expr> Run() {
    auto expr = ParseLevel(1);
    *out_pos_ = pos_;
    return expr;
  }

 private:
  // Reading past the end returns the last token instead, so lookahead never indexes out of range
  // as long as the vector is not empty.
  const Token& Peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Every step that receives a null child returns null at once, so the message from the first
  // failure is the one that remains.
  std::unique_ptr<Expr> Fail(std::string message) {
    *error_ = std::move(message);
    return nullptr;
  }
  std::string Near() const {
    const Token& t = Peek();
    if (t.kind == TokenKind::kEnd) return "the end of the line";
    return "'" + t.text + "'";
  }

  // Precedence climbing. For 1 - 2 - 3, level 8 takes 1, sees '-', and parses 2 at level 9, giving
  // (1-2). The loop then takes the second '-', giving ((1-2)-3), so operators of the same level
  // associate to the left. For 1 + 2 * 3, the right side of '+' is parsed at level 9, which
  // consumes 2 * 3 first.
  std::unique_ptr<Expr> ParseLevel(int level) {
    if (level > kMaxLevel) return ParseUnary();
    auto left = ParseLevel(level + 1);
    while (left) {
      const BinaryOperator* op = FindBinary(Peek());
      // Tighter operators have already been consumed by deeper calls. An operator of another level
      // is therefore looser: it is left for the outer call that handles its level, or it ends the
      // expression.
      if (!op || op->level != level) break;
      ++pos_;
      auto right = ParseLevel(level + 1);
      if (!right) return nullptr;
      left = MakeBinary(op->opcode, std::move(left), std::move(right));
    }
    return left;
  }

  // Decides the result type from the operand types. '+' either concatenates two texts or adds two
  // numbers, == and != compare two texts or two numbers, and every other operator needs numbers.
  // Only - * / % and a numeric '+' give a real, and only when a side is real; comparisons and
  // logic always give an integer. So 1 + 2.5 is real, 1 < 2.5 is integer, and "a" + "b" is a text.
  // On failure both operands are destroyed with the unused node.
  std::unique_ptr<Expr> MakeBinary(char opcode, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r) {
    bool ls = l->type == ValueType::kString, rs = r->type == ValueType::kString;
    bool real = l->type == ValueType::kReal || r->type == ValueType::kReal;
    auto e = std::make_unique<Expr>();
    e->kind = Kind::kBinary;
    e->op = opcode;
    switch (opcode) {
      case '+':
        if (ls != rs) return Fail("cannot add a text and a number (use str() or val())");
        e->type = ls ? ValueType::kString : real ? ValueType::kReal : ValueType::kInteger;
        break;
      case '=':
      case '!':
        if (ls != rs) return Fail("cannot compare a text with a number");
        e->type = ValueType::kInteger;
        break;
      default:
        if (ls || rs) return Fail("operator " + OperatorName(opcode) + " takes numbers, not texts");
        if (IsIntegerOnly(opcode) && real) {
          return Fail("operator " + OperatorName(opcode) + " takes integers, not reals");
        }
        if (opcode == '-' || opcode == '*' || opcode == '/' || opcode == '%') {
          e->type = real ? ValueType::kReal : ValueType::kInteger;
        } else {
          e->type = ValueType::kInteger;
        }
    }
    e->operands.push_back(std::move(l));
    e->operands.push_back(std::move(r));
    return e;
  }

  std::unique_ptr<Expr> ParseUnary() {
    const Token& t = Peek();
    // Only a minus in operand position reaches this point; in a - 5, ParseLevel has already taken
    // the minus as subtraction. Folding the minus into the literal is the only way to write the
    // smallest 64-bit integer.
    if (IsPunct(t, "-") && Peek(1).kind == TokenKind::kInteger) {
      uint64_t magnitude = Peek(1).integer;
      pos_ += 2;
      if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) {
        return Fail("number -" + std::to_string(magnitude) + " does not fit in 64 bits");
      }
      auto e = std::make_unique<Expr>();
      // The magnitude 9223372036854775808 is one above INT64_MAX and is accepted by the check
      // above. 0 - magnitude wraps in unsigned arithmetic to the bit pattern of
      // -9223372036854775808.
      e->integer = static_cast<int64_t>(0 - magnitude);
      return e;
    }
    if (IsPunct(t, "-") && Peek(1).kind == TokenKind::kReal) {
      auto e = std::make_unique<Expr>();
      e->kind = Kind::kReal;
      e->type = ValueType::kReal;
      e->real = -Peek(1).real;
      pos_ += 2;
      return e;
    }
    // The recursion allows chains such as - - x. '+' returns its operand unchanged, '-' becomes
    // the 'R' node and keeps the operand's type, and '!' and '~' always give an integer.
    if (IsPunct(t, "-") || IsPunct(t, "!") || IsPunct(t, "~") || IsPunct(t, "+")) {
      char op = t.text[0];
      ++pos_;
      auto operand = ParseUnary();
      if (!operand) return nullptr;
      if (operand->type == ValueType::kString) {
        return Fail(std::string("operator ") + op + " takes a number, not a text");
      }
      if (op == '+') return operand;
      if (op == '~' && operand->type == ValueType::kReal) {
        return Fail("operator ~ takes an integer, not a real");
      }
      auto e = std::make_unique<Expr>();
      e->kind = Kind::kUnary;
      e->op = op == '-' ? 'R' : op;
      e->type = op == '-' ? operand->type : ValueType::kInteger;
      e->operands.push_back(std::move(operand));
      return e;
    }
    return ParsePrimary();
  }

  // e starts as an integer literal node, so the integer case only needs to fill in the value.
  std::unique_ptr<Expr> ParsePrimary() {
    const Token& t = Peek();
    auto e = std::make_unique<Expr>();
    switch (t.kind) {
      case TokenKind::kInteger:
        // A positive literal must fit INT64_MAX; only the unary-minus path accepts a magnitude one
        // larger.
        if (t.integer > uint64_t(std::numeric_limits<int64_t>::max())) {
          return Fail("number " + t.text + " does not fit in 64 bits");
        }
        e->integer = static_cast<int64_t>(t.integer);
        ++pos_;
        return e;
      case TokenKind::kReal:
        e->kind = Kind::kReal;
        e->type = ValueType::kReal;
        e->real = t.real;
        ++pos_;
        return e;
      case TokenKind::kString:
        e->kind = Kind::kString;
        e->type = ValueType::kString;
        // Texts are converted to code page 932 at parse time, so later length checks and quote
        // choices work on the bytes the VM reads.
        if (!platform::Utf8ToCp932(t.text, &e->text)) {
          return Fail("text \"" + t.text + "\" cannot be written in code page 932");
        }
        ++pos_;
        return e;
      case TokenKind::kIdentifier:
        return ParseName();
      case TokenKind::kPunct:
        break;
      case TokenKind::kEnd:
        return Fail("expression expected at the end of the line");
    }
    if (t.text == "(") {
      ++pos_;
      auto inner = ParseLevel(1);
      if (!inner) return nullptr;
      if (!IsPunct(Peek(), ")")) return Fail("')' expected near " + Near());
      ++pos_;
      return inner;
    }
    // A star glued to an identifier is the label's name as a string literal. This only applies
    // where an operand is expected; after an operand, ParseLevel has already taken '*' as
    // multiplication. A star followed by a space falls through to the final error.
    if (t.text == "*" && Peek(1).kind == TokenKind::kIdentifier && !Peek(1).space_before) {
      e->kind = Kind::kString;
      e->type = ValueType::kString;
      e->from_label = true;
      if (!platform::Utf8ToCp932(Peek(1).text, &e->text)) {
        return Fail("label name " + Peek(1).text + " cannot be written in code page 932");
      }
      pos_ += 2;
      return e;
    }
    // Marks the parsed variable with reference 1 or 2 and retypes it as an integer, whatever the
    // variable's own type. NeedsRealArithmetic and IsVariableReference both skip nodes whose
    // reference is not 0.
    if (t.text == "`" || t.text == "#") {
      uint8_t kind = t.text == "`" ? 1 : 2;
      ++pos_;
      auto target = ParseVariable();
      if (!target) return nullptr;
      target->reference = kind;
      target->type = ValueType::kInteger;
      return target;
    }
    if (t.text == "@") return ParseVariable();
    return Fail("expression expected near " + Near());
  }

  // The order of the checks matters. str or val followed by "(" is always a conversion, then a
  // constant shadows a variable of the same name, and anything else must be a variable. Without
  // "(", the names str and val are looked up like any other name.
  std::unique_ptr<Expr> ParseName() {
    const Token& t = Peek();
    if ((t.text == "str" || t.text == "val") && IsPunct(Peek(1), "(")) {
      bool to_text = t.text == "str";
      pos_ += 2;
      auto inner = ParseLevel(1);
      if (!inner) return nullptr;
      if (!IsPunct(Peek(), ")")) return Fail("')' expected near " + Near());
      ++pos_;
      if (to_text && inner->type == ValueType::kString) return Fail("str() takes a number");
      if (!to_text && inner->type != ValueType::kString) return Fail("val() takes a text");
      auto e = std::make_unique<Expr>();
      e->kind = to_text ? Kind::kToText : Kind::kToNumber;
      // val() is typed integer even if the text holds a fraction.
      e->type = to_text ? ValueType::kString : ValueType::kInteger;
      e->operands.push_back(std::move(inner));
      return e;
    }
    if (const ConstantValue* c = symbols_.FindConstant(t.text)) {
      ++pos_;
      return LiteralOf(*c);
    }
    return ParseVariable();
  }

  // Turns a named constant into a literal node, so constants fold in EvaluateConstant and are
  // emitted as literals. Integer constants keep the default kind.
  static std::unique_ptr<Expr> LiteralOf(const ConstantValue& c) {
    auto e = std::make_unique<Expr>();
    e->type = c.type;
    if (c.type == ValueType::kString) {
      e->kind = Kind::kString;
      e->text = c.text;
    } else if (c.type == ValueType::kReal) {
      e->kind = Kind::kReal;
      e->real = c.real;
    } else {
      e->integer = c.integer;
    }
    return e;
  }

  // name, name[i, ...], name[], and the same after "@N".
  std::unique_ptr<Expr> ParseVariable() {
    const Token& t = Peek();
    const VariableInfo* var = nullptr;
    std::string shown;
    // N must be an integer token glued to the '@'. Numbers of 1000 or more are never looked up and
    // are reported as unknown system variables.
    if (IsPunct(t, "@")) {
      const Token& n = Peek(1);
      if (n.kind != TokenKind::kInteger || n.space_before) {
        return Fail("system variable number expected after '@'");
      }
      shown = "@" + n.text;
      var = n.integer < 1000 ? symbols_.FindSystemVariable(int(n.integer)) : nullptr;
      if (!var) return Fail("unknown system variable " + shown);
      pos_ += 2;
    } else if (t.kind == TokenKind::kIdentifier) {
      shown = t.text;
      var = symbols_.FindVariable(t.text);
      if (!var) return Fail("unknown variable " + t.text);
      ++pos_;
    } else {
      return Fail("variable expected near " + Near());
    }
    auto e = std::make_unique<Expr>();
    e->variable = var;
    e->type = var->type;
    if (!IsPunct(Peek(), "[")) {
      e->kind = Kind::kVariable;
      return e;
    }
    ++pos_;
    if (IsPunct(Peek(), "]")) {
      ++pos_;
      e->kind = Kind::kWhole;
      return e;
    }
    e->kind = Kind::kElement;
    // Each index is a full expression parsed from level 1, and commas separate the indices. Real
    // indices are accepted; only texts are rejected.
    while (true) {
      auto index = ParseLevel(1);
      if (!index) return nullptr;
      if (index->type == ValueType::kString) return Fail("an index of " + shown + " is a text");
      e->operands.push_back(std::move(index));
      if (IsPunct(Peek(), ",")) {
        ++pos_;
        continue;
      }
      if (IsPunct(Peek(), "]")) {
        ++pos_;
        break;
      }
      return Fail("']' expected near " + Near());
    }
    size_t given = e->operands.size();
    if (given > 8) return Fail(shown + " takes at most 8 indices");
    // Most variables must get exactly as many indices as they have dimensions. For example, a
    // two-dimensional variable given a[1] fails with "has 2 dimension(s) but is given 1
    // index(es)". The indirect system variables accept any count from 1 to 8.
    bool indirect = var->number < 1000 && IsIndirectSystemVariable(var->number);
    if (!indirect && given != var->dimensions.size()) {
      return Fail(shown + " has " + std::to_string(var->dimensions.size()) +
                  " dimension(s) but is given " + std::to_string(given) + " index(es)");
    }
    return e;
  }

  const std::vector<Token>& tokens_;
  size_t pos_;
  size_t* out_pos_;
  const SymbolLookup& symbols_;
  std::string* error_;
};

// Every token starts with an opcode byte followed by the operand length as a little-endian 16-bit
// value.
void EmitHeader(uint8_t opcode, uint16_t length, std::vector<uint8_t>* out) {
  out->push_back(opcode);
  out->push_back(uint8_t(length));
  out->push_back(uint8_t(length >> 8));
}

// The 3-byte operand is a reference marker (0, '`' or '#', chosen by e.reference, which the parser
// only sets to 0, 1 or 2) followed by the variable number, low byte first.
void EmitVariableToken(char opcode, const Expr& e, std::vector<uint8_t>* out) {
  EmitHeader(uint8_t(opcode), 3, out);
  static constexpr uint8_t kReferenceBytes[] = {0, '`', '#'};
  out->push_back(kReferenceBytes[e.reference]);
  out->push_back(uint8_t(e.variable->number));
  out->push_back(uint8_t(e.variable->number >> 8));
}

// Writes operands before their operator, the postfix order. The real flag passes unchanged to
// every child except index lists.
bool Emit(const Expr& e, bool real, std::vector<uint8_t>* out, std::string* error) {
  switch (e.kind) {
    case Kind::kInteger:
      EmitIntegerLiteral(e.integer, out);
      return true;
    case Kind::kReal: {
      EmitHeader('F', 8, out);
      uint8_t bytes[8];
      // The operand is the double's 8 in-memory bytes.
      std::memcpy(bytes, &e.real, 8);
      out->insert(out->end(), bytes, bytes + 8);
      return true;
    }
    case Kind::kString:
      // The 2 extra bytes are the quote bytes EmitStringLiteral adds; their total must fit the
      // 16-bit length field.
      if (e.text.size() + 2 > 0xFFFF) {
        *error = "text literal too long";
        return false;
      }
      EmitStringLiteral(e.text, out);
      return true;
    case Kind::kVariable:
      EmitVariableToken('H', e, out);
      return true;
    case Kind::kWhole:
      EmitVariableToken('v', e, out);
      return true;
    // For a[i, 2], this writes V, the tokens for i, a ',' separator, B 2, and a closing ')'.
    case Kind::kElement:
      EmitVariableToken('V', e, out);
      for (size_t i = 0; i < e.operands.size(); ++i) {
        if (i > 0) EmitHeader(',', 0, out);
        // Index lists always run in integer arithmetic.
        if (!Emit(*e.operands[i], false, out, error)) return false;
      }
      EmitHeader(')', 0, out);
      return true;
    case Kind::kUnary:
      if (!Emit(*e.operands[0], real, out, error)) return false;
      if (e.op == 'R') {
        EmitHeader('R', 0, out);
      } else if (e.op == '!') {
        // Logical not is written as x 0 ==, which yields 1 exactly when x is zero.
        EmitIntegerLiteral(0, out);
        EmitHeader('=', 0, out);
      } else {  // '~'
        if (real) {
          *error = "operator ~ takes integers, but this expression is computed with reals";
          return false;
        }
        // Bitwise not is written as x ^ -1; for example, 5 ^ -1 gives -6.
        EmitIntegerLiteral(-1, out);
        EmitHeader('^', 0, out);
      }
      return true;
    case Kind::kBinary:
      // Because the real flag is decided for the whole tree, this also fails when both of this
      // node's own operands are integers.
      if (real && IsIntegerOnly(e.op)) {
        *error = "operator " + OperatorName(e.op) +
                 " takes integers, but this expression is computed with reals";
        return false;
      }
      if (!Emit(*e.operands[0], real, out, error)) return false;
      if (!Emit(*e.operands[1], real, out, error)) return false;
      EmitHeader(uint8_t(e.op), 0, out);
      return true;
    case Kind::kToText:
    case Kind::kToNumber:
      if (!Emit(*e.operands[0], real, out, error)) return false;
      EmitHeader(e.kind == Kind::kToText ? 's' : 'i', 0, out);
      return true;
  }
  // Only reached for a kind outside the enumeration.
  return false;
}

// Comparisons and the logical operators give an integer 1 or 0 in either arithmetic.
bool IsComparisonOrLogic(char op) {
  // These are opcodes: '&' and '|' are && and ||, while bitwise and and or are 'A' and 'O'.
  switch (op) {
    case '&':
    case '|':
    case '=':
    case '!':
    case '<':
    case '>':
    case 'S':
    case 'Z':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Gives "?" for a value outside the enumeration; VariableNamesJson writes these words as the
// variable types.
const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::kInteger:
      return "integer";
    case ValueType::kReal:
      return "real";
    case ValueType::kString:
      return "string";
  }
  return "?";
}

std::unique_ptr<Expr> ParseExpression(const std::vector<Token>& tokens, size_t* pos,
                                      const SymbolLookup& symbols, std::string* error) {
  return Parser(tokens, pos, symbols, error).Run();
}

// Real literals force real arithmetic. Variables and elements force it only when they are read as
// values and typed real; whole variables, integers and texts never do. kElement returns without
// looking at its indices, so a real index does not count. Unary, binary and conversion nodes
// recurse, so str(1.5) still asks for real arithmetic.
bool NeedsRealArithmetic(const Expr& e) {
  switch (e.kind) {
    case Kind::kReal:
      return true;
    case Kind::kVariable:
    case Kind::kElement:
      return e.reference == 0 && e.type == ValueType::kReal;
    case Kind::kWhole:
    case Kind::kInteger:
    case Kind::kString:
      return false;
    default:
      for (const auto& operand : e.operands) {
        if (NeedsRealArithmetic(*operand)) return true;
      }
      return false;
  }
}

bool IsVariableReference(const Expr& e) {
  return e.reference == 0 &&
         (e.kind == Kind::kVariable || e.kind == Kind::kElement || e.kind == Kind::kWhole);
}

bool EmitExpression(const Expr& expr, bool real_arithmetic, std::vector<uint8_t>* out,
                    std::string* error) {
  return Emit(expr, real_arithmetic, out, error);
}

void EmitIntegerLiteral(int64_t v, std::vector<uint8_t>* out) {
  int size;
  uint8_t opcode;
  if (v >= -128 && v <= 127) {
    opcode = 'B', size = 1;
  } else if (v >= -32768 && v <= 32767) {
    opcode = 'W', size = 2;
  } else if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    opcode = 'I', size = 4;
  } else {
    opcode = 'L', size = 8;
  }
  EmitHeader(opcode, uint16_t(size), out);
  // The cast keeps the two's complement bits, so the shifts take the low byte first.
  uint64_t bits = uint64_t(v);
  for (int i = 0; i < size; ++i) out->push_back(uint8_t(bits >> (8 * i)));
}

void EmitStringLiteral(const std::string& text, std::vector<uint8_t>* out) {
  // The VM reads the literal up to the next quote byte and treats a backslash as an escape, so
  // pick a quote that the text does not contain and double every single-byte backslash.
  // Two-byte characters are copied whole: their trail byte may be 0x5C without being a backslash.
  std::string body;
  // Only single-byte characters are marked, so a byte inside a two-byte character never rules out
  // a quote.
  bool used[256] = {};
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLengthAt(text, i);
    if (n == 1) {
      used[static_cast<uint8_t>(text[i])] = true;
      if (text[i] == '\\') body += '\\';
    }
    body.append(text, i, n);
    i += n;
  }
  char quote = '"';
  bool found = false;
  // The preferred quotes are tried in this order. For the text He said "hi", the '"' is marked as
  // used, so the quote becomes '\''.
  for (char candidate : std::string_view("\"'`|~^$@!?%&")) {
    if (!used[static_cast<uint8_t>(candidate)]) {
      quote = candidate, found = true;
      break;
    }
  }
  // Any other single byte that is not a lead byte or a backslash can end the literal as well.
  for (int b = 1; !found && b < 0x80; ++b) {
    // Stops at the lowest unused byte, because found ends the loop.
    if (!used[b] && b != '\\') quote = char(b), found = true;
  }
  // The length counts the body plus the two quote bytes.
  EmitHeader('M', uint16_t(body.size() + 2), out);
  out->push_back(uint8_t(quote));
  out->insert(out->end(), body.begin(), body.end());
  out->push_back(uint8_t(quote));
}

// Each ConstantValue carries an integer view and a real view, and the type selects which one is
// meant. A real literal gets its integer view through the VM's truncation.
bool EvaluateConstant(const Expr& e, ConstantValue* out, std::string* error) {
  switch (e.kind) {
    case Kind::kInteger:
      *out = {ValueType::kInteger, e.integer, double(e.integer), {}};
      return true;
    case Kind::kReal:
      *out = {ValueType::kReal, vm::expr::TruncateToInt64(e.real), e.real, {}};
      return true;
    case Kind::kString:
      *out = {ValueType::kString, 0, 0, e.text};
      return true;
    case Kind::kUnary: {
      ConstantValue v;
      if (!EvaluateConstant(*e.operands[0], &v, error)) return false;
      if (e.op == 'R') {
        // IntSub gives the VM's wrapping behaviour on the integer view.
        v.integer = vm::expr::IntSub(0, v.integer);
        v.real = -v.real;
      } else if (e.op == '!') {
        // Tests the view that matches the operand's type, and gives an integer 0 or 1 with both
        // views set.
        bool zero = v.type == ValueType::kReal ? v.real == 0 : v.integer == 0;
        v = {ValueType::kInteger, zero ? 1 : 0, zero ? 1.0 : 0.0, {}};
      } else {
        v.integer = ~v.integer;
        v.real = double(v.integer);
      }
      *out = v;
      return true;
    }
    case Kind::kBinary: {
      ConstantValue l, r;
      if (!EvaluateConstant(*e.operands[0], &l, error)) return false;
      if (!EvaluateConstant(*e.operands[1], &r, error)) return false;
      if (e.type == ValueType::kString) {
        *out = {ValueType::kString, 0, 0, l.text + r.text};
        return true;
      }
      // If either side is real, both are read as doubles; otherwise the integer views are used.
      bool real = l.type == ValueType::kReal || r.type == ValueType::kReal;
      double a = l.type == ValueType::kReal ? l.real : double(l.integer);
      double b = r.type == ValueType::kReal ? r.real : double(r.integer);
      int64_t x = l.integer, y = r.integer;
      if (IsComparisonOrLogic(e.op)) {
        bool result;
        if (l.type == ValueType::kString) {
          // == yields text equality and != its inverse. For "a" != "b", (false) == (false) is
          // true, so the result is 1.
          result = (e.op == '=') == (l.text == r.text);
        } else {
          vm::expr::BinaryPair pair{};
          vm::expr::NumericBinary(uint8_t(e.op), &pair);
          result = real ? pair.real(a, b) != 0 : pair.integer(x, y) != 0;
        }
        *out = {ValueType::kInteger, result ? 1 : 0, result ? 1.0 : 0.0, {}};
        return true;
      }
      // The VM's own operators, so that a folded constant equals what the VM computes.
      vm::expr::BinaryPair pair{};
      if (!vm::expr::NumericBinary(uint8_t(e.op), &pair)) {
        *error = "an operator the VM does not have";
        return false;
      }
      // Only the function for the chosen arithmetic is called.
      const int64_t ri = real ? 0 : pair.integer(x, y);
      const double rr = real ? pair.real(a, b) : 0;
      if (real) {
        *out = {ValueType::kReal, vm::expr::TruncateToInt64(rr), rr, {}};
      } else {
        *out = {ValueType::kInteger, ri, double(ri), {}};
      }
      return true;
    }
    // Variables, elements, references and conversions have no compile-time value.
    default:
      *error = "a constant value is needed here (no variables)";
      return false;
  }
}

}  // namespace corvane::assembler
