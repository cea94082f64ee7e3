#include "math_eval/eval_math.h"

#include <cmath>

namespace tavlin::math_eval {

double round4(double x) { return std::round(x * 10000.0) / 10000.0; }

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
