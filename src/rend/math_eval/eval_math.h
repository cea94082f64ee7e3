#pragma once
// Evaluation of a rewritten math-filter expression for one value, rounded to
// four decimals.
#include <optional>
#include <string_view>

#include "math_eval/parser.h"

namespace tavlin::math_eval {

// x rounded to four decimals, halves away from zero (infinite when x * 10000
// overflows).
double round4(double x);

// The expression's value for `value`, rounded to four decimals; nothing when
// the expression fails or its value is infinite or NaN.
std::optional<double> eval_math(std::string_view expr, double value);
// Same with an expression compiled once.
std::optional<double> eval_math(const Program& prog, double value);

}  // namespace tavlin::math_eval
