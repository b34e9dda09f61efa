// Infix expressions of the assembler language and their compilation into the VM's postfix
// tokens (opcode byte, uint16 operand length, operand).
//
// Precedence, loosest first: ||  &&  |  ^  &  == !=  < > <= >=  + -  * / %  unary (- + ! ~).
// Primaries: integer, real and string literals, *LABEL (the label's name as a string), constant
// and variable names, name[i, j] (an element), name[] (the whole variable), `name and #name
// (references),
// @N (system variable N), str(x) (number to text), val(s) (text to number), parentheses.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm/lexer.h"
#include "asm/symbols.h"

namespace corvane::assembler {

struct Expr {
  enum class Kind {
    kInteger,
    kReal,
    kString,    // literals
    kVariable,  // H: element 0
    kElement,   // V ... ): element of an index list
    kWhole,     // v: the whole variable
    kUnary,     // op: 'R' negate, '!' logical not, '~' bitwise not
    kBinary,    // op: the token opcode
    kToText,    // s
    kToNumber,  // i
  };
  Kind kind = Kind::kInteger;
  ValueType type = ValueType::kInteger;  // the value the expression leaves
  int64_t integer = 0;
  double real = 0;
  std::string text;  // string literal, code page 932 bytes
  const VariableInfo* variable = nullptr;
  uint8_t reference = 0;  // 0 value, 1 "`" reference, 2 "#" reference
  char op = 0;
  bool from_label = false;                      // a *LABEL literal
  std::vector<std::unique_ptr<Expr>> operands;  // children; index list for kElement
};

// Parses an expression starting at tokens[*pos]; stops at the first token that cannot continue
// it and leaves *pos there. Returns nullptr with a message on a syntax or type error.
std::unique_ptr<Expr> ParseExpression(const std::vector<Token>& tokens, size_t* pos,
                                      const SymbolLookup& symbols, std::string* error);

// True when a value outside index lists is real, so the expression needs real arithmetic.
bool NeedsRealArithmetic(const Expr& expr);

// True for a bare variable, element or whole-variable reference (an output argument).
bool IsVariableReference(const Expr& expr);

// Appends the postfix tokens. Fails when an integer-only operator (%, &, |, ^, ~) would run in
// real arithmetic, where the VM leaves its left operand unchanged.
bool EmitExpression(const Expr& expr, bool real_arithmetic, std::vector<uint8_t>* out,
                    std::string* error);

// Compile-time value of an expression made of literals, constants and operators.
bool EvaluateConstant(const Expr& expr, ConstantValue* out, std::string* error);

// Token writers, exposed for tests and for the few records the assembler fills by hand.
void EmitIntegerLiteral(int64_t value, std::vector<uint8_t>* out);
void EmitStringLiteral(const std::string& cp932, std::vector<uint8_t>* out);

}  // namespace corvane::assembler
