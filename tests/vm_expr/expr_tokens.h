// A small builder of expression token bytes (opcode, uint16 operand length, operand) for the
// evaluator's tests, so that expressions can be written as readable chains.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace corvane::vm::testing {

class Tokens {
 public:
  Tokens& Token(char op, const std::string& operand = "") {
    bytes_.push_back(op);
    bytes_.push_back(static_cast<char>(operand.size() & 0xFF));
    bytes_.push_back(static_cast<char>(operand.size() >> 8));
    bytes_ += operand;
    return *this;
  }
  Tokens& Int(int64_t v) { return Token('L', Raw(&v, 8)); }
  Tokens& Byte(int8_t v) { return Token('B', Raw(&v, 1)); }
  Tokens& Word(int16_t v) { return Token('W', Raw(&v, 2)); }
  Tokens& Int32(int32_t v) { return Token('I', Raw(&v, 4)); }
  Tokens& Real(double v) { return Token('F', Raw(&v, 8)); }
  // A literal as the compiler writes it: quote, text (escapes still written), quote.
  Tokens& Text(const std::string& source, char quote = '"') {
    return Token('M', quote + source + quote);
  }
  Tokens& Op(char op) { return Token(op); }
  Tokens& Var(int number, char kind = 0) { return Token('H', VarOperand(number, kind)); }
  Tokens& Open(int number, char kind = 0) { return Token('V', VarOperand(number, kind)); }
  Tokens& Close() { return Token(')'); }
  Tokens& Whole(int number, char kind = 0) { return Token('v', VarOperand(number, kind)); }
  Tokens& Bytes(const std::string& raw) {
    bytes_ += raw;
    return *this;
  }
  // An element of an array: V n, indices, ).
  template <typename... Index>
  Tokens& Element(int number, Index... indices) {
    Open(number);
    (Int(indices), ...);
    return Close();
  }

  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::string& str() const { return bytes_; }

 private:
  static std::string Raw(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
  }
  static std::string VarOperand(int number, char kind) {
    std::string operand(1, kind);
    operand.push_back(static_cast<char>(number & 0xFF));
    operand.push_back(static_cast<char>(number >> 8));
    return operand;
  }
  std::string bytes_;
};

}  // namespace corvane::vm::testing
