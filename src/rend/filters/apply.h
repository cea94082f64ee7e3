#pragma once
// The single entry point of the named filters, and row masks to tables.
// Every function returns a new table; a filter that cannot apply (unknown name,
// missing column, no usable terms) returns an unchanged copy. The overloads
// taking `Table&&` reuse the caller's table instead of copying it; the others
// build only what the result holds (a filter copies the rows it keeps) and
// throw std::bad_alloc when that does not fit the memory budget.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_value.h"
#include "filters/outcome.h"
#include "table/table.h"

namespace tavlin::filters {

using Terms = std::vector<std::string>;

// A comparison filter's name ("= equals" ... ">= greater or equals").
bool is_comparison(std::string_view name);
// A row-deletion filter's name ("delete duplicates", "delete all if
// duplicates", "delete empty cells", "delete non-empty cells"): it deletes
// rows and ignores a target column, so as a condition it makes no column.
bool is_row_deletion(std::string_view name);

Table apply_filter(const Table& table, std::string_view name, std::string_view column,
                   const Terms& terms, const std::optional<std::vector<ReplacePair>>& pairs,
                   const std::optional<std::string>& target, std::string_view true_text,
                   std::string_view false_text);
Table apply_filter(Table&& table, std::string_view name, std::string_view column,
                   const Terms& terms, const std::optional<std::vector<ReplacePair>>& pairs,
                   const std::optional<std::string>& target, std::string_view true_text,
                   std::string_view false_text);

// Keep mode (no target): the rows whose flag is set; rows past the mask's end
// are dropped. Write mode: every row, with the true or false text written into
// the target column (overwritten in place, or appended).
Table apply_mask(const Table& table, const RowMask& mask, const std::optional<std::string>& target,
                 std::string_view true_text, std::string_view false_text);
Table apply_mask(Table&& table, const RowMask& mask, const std::optional<std::string>& target,
                 std::string_view true_text, std::string_view false_text);

}  // namespace tavlin::filters
