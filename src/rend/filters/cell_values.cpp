#include "filters/cell_values.h"

#include "base/number_text.h"
#include "base/text.h"
#include "table/col_type.h"
#include "table/date.h"

namespace tavlin::filters {

std::optional<double> cell_number(const Cell& c) {
  if (c.is_number()) return c.number_as_double();
  if (c.is_string()) return num::parse_numeric(text::trim(c.str()));
  return std::nullopt;
}

std::optional<int64_t> date_text_ordinal(std::string_view trimmed) {
  auto d = table::parse_date_str_with_format(trimmed);
  if (!d) return std::nullopt;
  // Years are limited to the representable range, so this cannot overflow.
  return date::days_from_civil(d->date.year, d->date.month, d->date.day) + kUnixEpochOrdinal;
}

std::optional<int64_t> cell_as_date_ordinal(const Cell& c) {
  if (auto v = cell_number(c)) return num::to_int64_saturating(*v);
  if (c.is_string()) return date_text_ordinal(text::trim(c.str()));
  // Null is the empty text; booleans, arrays and objects never read as dates.
  return std::nullopt;
}

}  // namespace tavlin::filters
