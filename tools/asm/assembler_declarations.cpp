// Pass 1: variable declarations and constants.
#include <limits>

#include "asm/assembler_internal.h"
#include "script/vm/expr_arith.h"

namespace corvane::assembler::internal {

// Pass 1 handles only GLOBAL, LOCAL and CONST lines, in source order. A constant or variable is
// therefore visible to later declarations in this and every later-scanned script, but not to
// earlier ones.
void Assembler::ScanDeclarations(size_t source) {
  ForEachLine(source, [&](int line, const std::vector<Token>* tokens, const std::string* why) {
    if (!tokens) return;  // reported in pass 2
    std::string message;
    if (IsWord((*tokens)[0], "GLOBAL") || IsWord((*tokens)[0], "LOCAL")) {
      if (!Declare(source, *tokens, &message)) Error(source, line, message);
    } else if (IsWord((*tokens)[0], "CONST")) {
      if (!DefineConstant(source, *tokens, &message)) Error(source, line, message);
    }
    (void)why;
  });
}

// Token 0 is GLOBAL or LOCAL, token 1 is the type word and token 2 is the name. A name clash is
// checked in the same scope, against any script's locals for a global, against the globals for a
// local, and against the constants. Two scripts may each have a local with the same name.
bool Assembler::Declare(size_t source, const std::vector<Token>& t, std::string* error) {
  bool global = IsWord(t[0], "GLOBAL");
  ValueType type;
  if (IsWord(t[1], "INT")) {
    type = ValueType::kInteger;
  } else if (IsWord(t[1], "REAL")) {
    type = ValueType::kReal;
  } else if (IsWord(t[1], "STR")) {
    type = ValueType::kString;
  } else {
    *error = "expected int, real or str after " + t[0].text;
    return false;
  }
  if (t[2].kind != TokenKind::kIdentifier) {
    *error = "variable name expected";
    return false;
  }
  std::string name = t[2].text;
  if (system_.Find(name)) {
    *error = name + " is the name of a system variable";
    return false;
  }
  if (IsReservedWord(Upper(name))) {
    *error = name + " is a command or keyword and cannot name a variable";
    return false;
  }
  VariableScope& scope = global ? globals_ : locals_[source];
  if (scope.Find(name) || (global && AnyLocalNamed(name)) || (!global && globals_.Find(name)) ||
      constants_.count(name)) {
    *error = "variable " + name + " is declared twice";
    return false;
  }
  Lookup lookup = LookupFor(source);
  size_t pos = 3;
  std::vector<uint32_t> dims;
  // Each dimension is a constant expression, so it may use constants defined earlier. Dimensions
  // are separated by commas and closed with "]".
  if (IsPunct(t[pos], "[")) {
    ++pos;
    while (true) {
      auto e = ParseExpression(t, &pos, lookup, error);
      if (!e) return false;
      ConstantValue v;
      if (!EvaluateConstant(*e, &v, error)) return false;
      if (v.type != ValueType::kInteger || v.integer < 1 || v.integer > 4000000) {
        *error = "a dimension of " + name + " must be an integer from 1 to 4000000";
        return false;
      }
      dims.push_back(uint32_t(v.integer));
      if (IsPunct(t[pos], ",")) {
        ++pos;
      } else if (IsPunct(t[pos], "]")) {
        ++pos;
        break;
      } else {
        *error = "']' expected in the dimensions of " + name;
        return false;
      }
    }
    if (dims.size() > 8) {
      *error = name + " has more than 8 dimensions";
      return false;
    }
    // The product is clamped at 4000001 after each step, so it cannot overflow. For example,
    // [3000, 3000] would be 9000000, is clamped to 4000001, and is rejected.
    uint64_t count = 1;
    for (uint32_t d : dims) count = std::min<uint64_t>(count * d, 4000001);
    if (count > 4000000) {
      *error = name + " has more than 4000000 elements";
      return false;
    }
  }
  DeclarationOut d;
  // Scope 1 is global and 2 is local, and the script field holds the source index.
  d.scope = global ? 1 : 2;
  d.script = uint16_t(source);
  if (IsPunct(t[pos], "=")) {
    ++pos;
    auto e = ParseExpression(t, &pos, lookup, error);
    if (!e) return false;
    if ((e->type == ValueType::kString) != (type == ValueType::kString)) {
      *error = "the initial value of " + name + " must be " +
               (type == ValueType::kString ? "a text" : "a number");
      return false;
    }
    // A text initializer stays a compiled expression. A numeric one is folded now, and both fields
    // are filled whichever type the variable has.
    if (type == ValueType::kString) {
      // Applied as a text expression with integer arithmetic.
      if (!EmitExpression(*e, false, &d.initial_text_expression, error)) return false;
    } else {
      ConstantValue v;
      if (!EvaluateConstant(*e, &v, error)) return false;
      d.initial_integer =
          v.type == ValueType::kReal ? vm::expr::TruncateToInt64(v.real) : v.integer;
      d.initial_real = v.type == ValueType::kReal ? v.real : double(v.integer);
    }
  } else if (type == ValueType::kString) {
    EmitStringLiteral("", &d.initial_text_expression);
  }
  if (t[pos].kind != TokenKind::kEnd) {
    *error = "unexpected '" + t[pos].text + "' after the declaration of " + name;
    return false;
  }
  // Numbers start at kFirstUserVariable and are handed out in declaration order across all
  // scripts. A number is taken only after every check passes, so failed declarations use none, and
  // 65535 is the last one accepted.
  if (next_variable_ > kLastVariable) {
    *error = "too many variables (the last number is 65535)";
    return false;
  }
  VariableInfo info{name, uint16_t(next_variable_++), type, dims};
  scope.Add(info);
  d.variable = info;
  out_->declarations.push_back(std::move(d));
  return true;
}

// Any command name also counts as reserved, through FindCommand.
bool Assembler::IsReservedWord(const std::string& upper) {
  static const std::set<std::string> kKeywords = {
      "GLOBAL", "LOCAL", "CONST", "INT",   "REAL",  "STR",  "VAL",  "IF",
      "ELSEIF", "ELSE",  "IFEND", "ENDIF", "WHILE", "WEND", "LOOP", "LOOPEND"};
  return kKeywords.count(upper) || FindCommand(upper) >= 0;
}

bool Assembler::DefineConstant(size_t source, const std::vector<Token>& t, std::string* error) {
  if (t[1].kind != TokenKind::kIdentifier || !IsPunct(t[2], "=")) {
    *error = "expected 'const NAME = value'";
    return false;
  }
  const std::string& name = t[1].text;
  // Variables are checked through this script's lookup (its locals, the globals and the system
  // variables), and AnyLocalNamed adds every other script's locals.
  Lookup lookup = LookupFor(source);
  if (lookup.FindVariable(name) || constants_.count(name) || AnyLocalNamed(name) ||
      IsReservedWord(Upper(name))) {
    *error = name + " is already a name";
    return false;
  }
  size_t pos = 3;
  auto e = ParseExpression(t, &pos, lookup, error);
  if (!e) return false;
  if (!ExpectEnd(t, pos, error)) return false;
  ConstantValue value;
  // The value is evaluated once, here, and stored in the shared constants_ map. Later lines in any
  // script see only this value.
  if (!EvaluateConstant(*e, &value, error)) return false;
  constants_[name] = value;
  return true;
}

bool Assembler::AnyLocalNamed(const std::string& name) const {
  for (const VariableScope& s : locals_) {
    if (s.Find(name)) return true;
  }
  return false;
}

}  // namespace corvane::assembler::internal
