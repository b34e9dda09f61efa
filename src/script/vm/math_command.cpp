// MATH: the first function selector given, in the order of kFunctions, decides what is stored
// into the result element. The real functions store through the real setter; the random
// number, the CRC-32 and the arithmetic text store integers. Domain errors give what the
// mathematical library gives (NaN, infinity) without a message.
#include <cmath>
#include <string_view>
#include <utility>

#include "base/crc32.h"
#include "base/random.h"
#include "script/vm/argument_access.h"
#include "script/vm/arithmetic_text.h"
#include "script/vm/evaluator.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/var_utility_support.h"

namespace corvane::vm {
namespace {

enum MathArgument : int {
  kResult = 0,
  kX = 1,
  kY = 2,
  kText = 3,
};

// How a function reads x and y and what it stores.
enum class Form : uint8_t {
  kRealOfX,        // f(x), x by the real-result table at its selector
  kRealOfXInReal,  // f(x), x always in real arithmetic
  kRealOfXY,       // f(x, y)
  kAbsolute,       // |x| only for a selector-1 x
  kRandom,         // integer between x and y
  kCrc32,          // integer: CRC-32 of the text
  kArithmetic,     // integer: the text as an arithmetic expression
};

struct Function {
  int id;
  Form form;
  double (*unary)(double);
  double (*binary)(double, double);
};

double Sin(double x) {
  return std::sin(x);
}
double Cos(double x) {
  return std::cos(x);
}
double Tan(double x) {
  return std::tan(x);
}
double Asin(double x) {
  return std::asin(x);
}
double Acos(double x) {
  return std::acos(x);
}
double Sinh(double x) {
  return std::sinh(x);
}
double Cosh(double x) {
  return std::cosh(x);
}
double Tanh(double x) {
  return std::tanh(x);
}
double Atan(double x) {
  return std::atan(x);
}
double Sqrt(double x) {
  return std::sqrt(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Log(double x) {
  return std::log(x);
}
double Log10(double x) {
  return std::log10(x);
}
// The angle of the point (y, x).
double Atan2(double x, double y) {
  return std::atan2(x, y);
}
double Pow(double x, double y) {
  return std::pow(x, y);
}

constexpr Function kFunctions[] = {
    {4, Form::kRealOfXInReal, Sin, nullptr},   {7, Form::kRealOfXInReal, Cos, nullptr},
    {10, Form::kRealOfX, Tan, nullptr},        {5, Form::kRealOfX, Asin, nullptr},
    {8, Form::kRealOfX, Acos, nullptr},        {6, Form::kRealOfX, Sinh, nullptr},
    {9, Form::kRealOfX, Cosh, nullptr},        {13, Form::kRealOfX, Tanh, nullptr},
    {11, Form::kRealOfX, Atan, nullptr},       {12, Form::kRealOfXY, nullptr, Atan2},
    {14, Form::kRealOfX, Sqrt, nullptr},       {15, Form::kAbsolute, nullptr, nullptr},
    {16, Form::kRealOfX, Exp, nullptr},        {17, Form::kRealOfX, Log, nullptr},
    {18, Form::kRealOfX, Log10, nullptr},      {19, Form::kRealOfXY, nullptr, Pow},
    {20, Form::kRandom, nullptr, nullptr},     {21, Form::kCrc32, nullptr, nullptr},
    {22, Form::kArithmetic, nullptr, nullptr},
};

// Deferred operands, evaluated here; an absent one reads as 0. *failed is raised when an
// evaluation reported an error.
double RealOperand(int id, bool* failed) {
  const DeferredExpression e = Deferred(Given(id));
  if (e.expr == nullptr) return 0.0;
  const double value = EvalRealBySelector(e.selector, e.expr, e.length, e.compiled);
  *failed |= LastEvaluationFailed();
  return value;
}
double RealOperandInRealArithmetic(int id, bool* failed) {
  const DeferredExpression e = Deferred(Given(id));
  if (e.expr == nullptr) return 0.0;
  const double value = EvalRealRealArith(e.expr, e.length, e.compiled);
  *failed |= LastEvaluationFailed();
  return value;
}
int64_t IntegerOperand(int id, bool* failed) {
  const DeferredExpression e = Deferred(Given(id));
  if (e.expr == nullptr) return 0;
  const int64_t value = EvalIntegerBySelector(e.selector, e.expr, e.length, e.compiled);
  *failed |= LastEvaluationFailed();
  return value;
}

// x + (r mod (y - x + 1)) with r the generator's next output, y and x swapped when y < x. The
// span is computed without overflow; a span of the whole 64-bit range takes r as it is.
int64_t RandomBetween(int64_t x, int64_t y) {
  if (y < x) std::swap(x, y);
  const uint64_t span = static_cast<uint64_t>(y) - static_cast<uint64_t>(x) + 1;
  const uint64_t r = static_cast<uint32_t>(ProcessRandom()());
  return static_cast<int64_t>(static_cast<uint64_t>(x) + (span == 0 ? r : r % span));
}

int8_t Compute(const Function& f, const OutputVariableRef& result) {
  bool failed = false;
  double real = 0;
  switch (f.form) {
    case Form::kRealOfX:
      real = f.unary(RealOperand(kX, &failed));
      break;
    case Form::kRealOfXInReal:
      real = f.unary(RealOperandInRealArithmetic(kX, &failed));
      break;
    case Form::kRealOfXY: {
      const double x = RealOperand(kX, &failed);
      const double y = RealOperand(kY, &failed);
      real = f.binary(x, y);
      break;
    }
    case Form::kAbsolute:
      // Only an x written in integer arithmetic (selector 1) is taken.
      if (Deferred(Given(kX)).selector != 1) return 0;
      real = std::fabs(RealOperand(kX, &failed));
      break;
    case Form::kRandom: {
      const int64_t x = IntegerOperand(kX, &failed);
      const int64_t y = IntegerOperand(kY, &failed);
      if (failed) return -1;
      return StoreInteger(result, RandomBetween(x, y)) ? 0 : -1;
    }
    case Form::kCrc32: {
      const int p = Given(kText);
      return StoreInteger(result, Crc32(Text(p), TextLength(p))) ? 0 : -1;
    }
    case Form::kArithmetic: {
      const int p = Given(kText);
      const int64_t value = EvaluateArithmeticText(std::string_view(Text(p), TextLength(p)));
      return StoreInteger(result, value) ? 0 : -1;
    }
  }
  if (failed) return -1;
  return StoreReal(result, real) ? 0 : -1;
}

}  // namespace

int8_t CmdMath() {
  if (FetchArguments(kCommandMath) != 0) return -1;
  const OutputVariableRef result = OutputVariable(Given(kResult));
  for (const Function& f : kFunctions) {
    if (Given(f.id)) return Compute(f, result);
  }
  return 0;
}

}  // namespace corvane::vm
