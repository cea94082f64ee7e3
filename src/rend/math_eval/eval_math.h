#pragma once
// Evaluation of a rewritten math-filter expression for one value, rounded to
// four decimals.
#include <optional>
#include <string_view>

#include "math_eval/parser.h"

namespace tavlin::math_eval {

// x rounded to `decimals` decimals (multiplied by 10^decimals, rounded with
// halves away from zero, divided back); infinite when the product overflows.
// A product of 2^52 or more has no fraction left, so x is returned as it is:
// dividing back would only add an error (1e15 would become 1000000000000000.1).
double round_decimals(double x, int decimals);
inline double round4(double x) { return round_decimals(x, 4); }

// The expression's value for `value`, rounded to four decimals; nothing when
// the expression fails or its value is infinite or NaN.
std::optional<double> eval_math(std::string_view expr, double value);
// Same with an expression compiled once.
std::optional<double> eval_math(const Program& prog, double value);

}  // namespace tavlin::math_eval
