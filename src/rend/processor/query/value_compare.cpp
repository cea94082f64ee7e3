#include "processor/query/value_compare.h"

#include <cmath>

#include "base/number_text.h"
#include "filters/cell_values.h"
#include "table/table.h"

namespace tavlin::processor {

Ordering compare_numbers(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return Ordering::Unordered;
  if (a < b) return Ordering::Less;
  if (a > b) return Ordering::Greater;
  return Ordering::Equal;
}

Ordering compare_bytes(std::string_view a, std::string_view b) {
  // string_view::compare uses char_traits<char>, which compares as unsigned char.
  int r = a.compare(b);
  return r < 0 ? Ordering::Less : (r > 0 ? Ordering::Greater : Ordering::Equal);
}

Ordering compare_values(const Cell& cell, std::string_view text, const std::optional<double>& text_num) {
  if (text_num && (cell.is_number() || cell.is_string())) {
    if (auto n = filters::cell_number(cell)) return compare_numbers(*n, *text_num);
  }
  std::string buf;
  return compare_bytes(table::cell_text_view(cell, buf), text);
}

Ordering compare_values(const Cell& cell, std::string_view text) {
  return compare_values(cell, text, num::parse_numeric(text));
}

double round4(double x) {
  double scaled = x * 10000.0;
  // A finite value too large to scale has no decimals to round: keep it
  // rather than turning a real result into an empty cell.
  if (std::isinf(scaled) && std::isfinite(x)) return x;
  return std::round(scaled) / 10000.0;
}

Cell round4_cell(double x) { return Cell::real(round4(x)); }

}  // namespace tavlin::processor
