/*
 * Runs a compiled expression, drops failed and non-finite results and rounds the rest; the text
 * overload compiles first and then takes the same route.
 */
#include "math_eval/eval_math.h"

#include <cmath>

namespace tavlin::math_eval {

double round_decimals(double x, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double p = x * scale;
  if (!std::isfinite(p)) return p;
  // With four decimals this is reached from an x of about 4.5e11 on.
  if (std::fabs(p) >= 4503599627370496.0) return x;  // 2^52
  return std::round(p) / scale;
}

std::optional<double> eval_math(const Program& prog, double value) {
  auto r = prog.eval(value);
  if (!r || !std::isfinite(*r)) return std::nullopt;
  return round4(*r);
}

std::optional<double> eval_math(std::string_view expr, double value) {
  auto prog = Parser::compile(expr);
  if (!prog) return std::nullopt;
  return eval_math(*prog, value);
}

}  // namespace tavlin::math_eval
