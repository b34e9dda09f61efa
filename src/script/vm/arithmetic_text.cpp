// The reader keeps its own stack of open parentheses instead of recursing, so that a text of
// thousands of "(" cannot exhaust the machine stack.
#include "script/vm/arithmetic_text.h"

#include <vector>

namespace corvane::vm {
namespace {

enum class TokenKind : uint8_t { kEnd, kNumber, kSymbol };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  int64_t number = 0;
  char symbol = 0;
  size_t next = 0;  // the position after the token
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  const Token& Peek() {
    if (!peeked_) {
      token_ = Read(pos_);
      peeked_ = true;
    }
    return token_;
  }

  void Consume() {
    pos_ = Peek().next;
    peeked_ = false;
  }

 private:
  Token Read(size_t pos) const {
    while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t')) ++pos;
    Token token;
    if (pos >= text_.size() || text_[pos] == '\n') {
      token.next = pos;
      return token;
    }
    if (!IsDigit(text_[pos])) {
      token.kind = TokenKind::kSymbol;
      token.symbol = text_[pos];
      token.next = pos + 1;
      return token;
    }
    uint64_t value = 0;
    while (pos < text_.size() && IsDigit(text_[pos])) {
      value = value * 10 + static_cast<uint64_t>(text_[pos] - '0');
      ++pos;
    }
    token.kind = TokenKind::kNumber;
    token.number = static_cast<int64_t>(value);
    token.next = pos;
    return token;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  size_t pos_ = 0;
  bool peeked_ = false;
  Token token_;
};

bool IsSymbol(const Token& token, char a, char b = 0, char c = 0) {
  return token.kind == TokenKind::kSymbol &&
         (token.symbol == a || (b != 0 && token.symbol == b) || (c != 0 && token.symbol == c));
}

int64_t Add(int64_t l, int64_t r) {
  return static_cast<int64_t>(static_cast<uint64_t>(l) + static_cast<uint64_t>(r));
}
int64_t Subtract(int64_t l, int64_t r) {
  return static_cast<int64_t>(static_cast<uint64_t>(l) - static_cast<uint64_t>(r));
}

// "*", "/" or "%"; division and remainder by 0 keep the left value, and INT64_MIN / -1 wraps
// instead of trapping.
int64_t Multiply(char op, int64_t l, int64_t r) {
  switch (op) {
    case '*':
      return static_cast<int64_t>(static_cast<uint64_t>(l) * static_cast<uint64_t>(r));
    case '/':
      if (r == 0) return l;
      if (r == -1) return Subtract(0, l);
      return l / r;
    default:
      if (r == 0) return l;
      if (r == -1) return 0;
      return l % r;
  }
}

// One open expression: the sum of the terms closed so far, the term being built and the
// operators waiting for their right operands.
struct Level {
  int64_t sum = 0;
  char add_op = '+';
  int64_t product = 0;
  char mul_op = 0;  // 0: the next factor starts the term
};

}  // namespace

int64_t EvaluateArithmeticText(std::string_view text) {
  Tokenizer tokens(text);
  std::vector<Level> levels(1);
  bool expression_start = true;
  for (;;) {
    Level& level = levels.back();
    if (expression_start) {
      if (IsSymbol(tokens.Peek(), '+', '-')) {
        level.add_op = tokens.Peek().symbol;
        tokens.Consume();
      }
      expression_start = false;
    }

    // A factor.
    int64_t value = 0;
    const Token& token = tokens.Peek();
    if (token.kind == TokenKind::kNumber) {
      value = token.number;
      tokens.Consume();
    } else if (IsSymbol(token, '(')) {
      tokens.Consume();
      levels.emplace_back();
      expression_start = true;
      continue;
    }

    // Close every level this factor completes: a factor that ends an expression inside
    // parentheses is the factor of the level around it.
    for (;;) {
      Level& current = levels.back();
      current.product =
          current.mul_op == 0 ? value : Multiply(current.mul_op, current.product, value);
      if (IsSymbol(tokens.Peek(), '*', '/', '%')) {
        current.mul_op = tokens.Peek().symbol;
        tokens.Consume();
        break;
      }
      current.sum = current.add_op == '-' ? Subtract(current.sum, current.product)
                                          : Add(current.sum, current.product);
      if (IsSymbol(tokens.Peek(), '+', '-')) {
        current.add_op = tokens.Peek().symbol;
        current.mul_op = 0;
        tokens.Consume();
        break;
      }
      if (levels.size() == 1) return current.sum;
      value = current.sum;
      levels.pop_back();
      if (IsSymbol(tokens.Peek(), ')')) tokens.Consume();
    }
  }
}

}  // namespace corvane::vm
