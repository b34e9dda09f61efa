// CURVE: one step of a two-dimensional motion with exponential factors. The parameter array
// (integers) gives the switches and the screen size, the state array (reals) the positions,
// rates and times; the position X, Y and the rates U, V go into state elements 31..34.
#include <cmath>

#include "runtime/error_report.h"
#include "script/vm/argument_access.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/var_utility_support.h"

namespace corvane::vm {
namespace {

using varutil::kErrorWrongValueKind;
using varutil::TypeOf;

constexpr int kParameters = 0;
constexpr int kState = 1;

constexpr int kFirstResult = 31;  // X, Y, U, V

// Reads elements through the store's getters, so an element the array lacks reads as 0 and
// system variables go through their readers.
class Arrays {
 public:
  Arrays(int32_t parameters, int32_t state) : parameters_(parameters), state_(state) {}
  double p(int k) const { return static_cast<double>(GetIntegerElement(parameters_, k)); }
  double r(int k) const { return GetRealElement(state_, k); }

 private:
  int32_t parameters_;
  int32_t state_;
};

double Pow2(double x) {
  return std::pow(2.0, x);
}

struct Motion {
  double x = 0, y = 0, u = 0, v = 0;
};

Motion Step(const Arrays& a) {
  Motion m;
  if (a.p(7) != 0) {
    m.x = a.r(13) - a.r(18) * a.r(16) / 100;
    m.y = a.r(14) - a.r(19) * a.r(17) / 100;
    m.u = a.r(16);
    m.v = a.r(17);
    return m;
  }
  const double t = a.r(5) + a.r(30);
  const double factor_a = Pow2((t + a.r(27) - a.r(8)) / 100);
  const double factor_b = Pow2((t + a.r(27) - a.r(15)) / 100);
  m.x =
      a.p(5) / 2 + a.r(11) * a.r(20) + factor_a * (a.r(6) - a.r(9) - a.r(20) * (a.r(3) + a.r(28)));
  m.y =
      a.p(6) / 2 + a.r(12) * a.r(21) + factor_a * (a.r(7) - a.r(10) - a.r(21) * (a.r(4) + a.r(29)));
  double f = factor_b;
  if (a.p(1) != a.p(2)) {
    m.x += factor_a * a.r(9);
    m.y += factor_a * a.r(10);
    if (a.p(4) == 0) {
      m.x += factor_b * (a.r(13) * a.r(20) - a.r(18));
      m.y += factor_b * (a.r(14) * a.r(21) - a.r(19));
    } else {
      const double g = Pow2((t + a.r(27) - a.r(24)) / 100);
      f = g;
      m.x += g * ((a.r(13) + a.r(22)) * a.r(20) - a.r(18) - a.r(25));
      m.y += g * ((a.r(14) + a.r(23)) * a.r(21) - a.r(19) - a.r(26));
    }
  }
  m.x += a.r(18) * (100 - a.r(16)) * f / 100;
  m.y += a.r(19) * (100 - a.r(17)) * f / 100;
  m.u = a.r(16) * f;
  m.v = a.r(17) * f;
  return m;
}

}  // namespace

int8_t CmdCurve() {
  if (FetchArguments(kCommandCurve) != 0) return -1;
  const int32_t parameters = OutputVariable(Given(kParameters)).number;
  const int32_t state = OutputVariable(Given(kState)).number;
  // The state elements are read and written as reals; an integer state array cannot hold them.
  if (TypeOf(state) != VarType::kReal) {
    runtime::ReportScriptError(kErrorWrongValueKind);
    return -1;
  }
  const Motion m = Step(Arrays(parameters, state));
  const double results[] = {m.x, m.y, m.u, m.v};
  for (int i = 0; i < 4; ++i) SetElementFromReal(state, kFirstResult + i, results[i]);
  return 0;
}

}  // namespace corvane::vm
