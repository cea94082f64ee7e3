#pragma once
// The "math" filter: the user's short form rewritten into an expression over
// `data`, evaluated once per cell of the column.
#include <cstddef>
#include <string>
#include <string_view>

#include "filters/apply.h"
#include "filters/outcome.h"

namespace tavlin::math_eval {

// "mod 3" -> "data%3", "round 2" -> "round(data,2)", "sqrt" -> "sqrt(data)",
// "* 1.5" -> "data* 1.5", "^" -> "**", ...
std::string normalize_expr(std::string_view expr);

}  // namespace tavlin::math_eval

namespace tavlin::filters {

// The first term is the expression; with no terms the table stays unchanged.
FilterOutcome math_rule(const Table& t, size_t col, const Terms& terms);

}  // namespace tavlin::filters
