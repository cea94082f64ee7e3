#pragma once
// The "math" filter: the user's short form rewritten into an expression over
// `data`, evaluated once per cell of the column.
#include <optional>
#include <string>
#include <string_view>

#include "filters/apply.h"
#include "math_eval/parser.h"
#include "table/table.h"

namespace tavlin::math_eval {

// "mod 3" -> "data%3", "round 2" -> "round(data,2)", "sqrt" -> "sqrt(data)",
// "* 1.5" -> "data* 1.5", "^" -> "**", ...
std::string normalize_expr(std::string_view expr);

}  // namespace tavlin::math_eval

namespace tavlin::filters {

// The new cell of one cell: its number through the expression, rounded to four
// decimals; the number itself when the expression fails; non-numeric cells and
// non-finite results leave the cell as it was.
class MathMapper {
 public:
  explicit MathMapper(std::string_view expr);
  Cell operator()(const Cell& c) const;

 private:
  std::optional<math_eval::Program> prog_;
};

// The first term is the expression; with no terms nothing (the table stays).
std::optional<MathMapper> math_mapper(const Terms& terms);

}  // namespace tavlin::filters
