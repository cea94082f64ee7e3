#pragma once
// Columns built from other columns, row by row: joined texts, and numbers and
// dates folded left to right with + - * /. "__row_index__" stands for the
// 1-based row number. Both return a new table and never fail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/date.h"
#include "table/table.h"

namespace tavlin::filters {

inline constexpr std::string_view kRowIndexColumn = "__row_index__";

// No result name: the first requested name as given (the empty text when none).
Table concat_columns(const Table& table, const std::vector<std::string>& names,
                     const std::optional<std::string>& result_name, std::string_view separator);

// ops[i] stands between names[i] and names[i + 1]; a missing one adds.
Table calculate_columns(const Table& table, const std::vector<std::string>& names,
                        const std::vector<std::string>& ops,
                        const std::optional<std::string>& result_name);

// The same, in place: the table is changed only when the whole column is
// made (a failure to allocate leaves it as it was).
void add_concat_column(Table& table, const std::vector<std::string>& names,
                       const std::optional<std::string>& result_name, std::string_view separator);
void add_calculated_column(Table& table, const std::vector<std::string>& names,
                           const std::vector<std::string>& ops,
                           const std::optional<std::string>& result_name);

// A calendar date written with one of the date-text formats ("%Y-%m-%d",
// "%-d.%-m.%Y", ...): %Y has at least four digits, and a sign outside 0..9999.
std::string format_date(const date::CivilDate& d, std::string_view format);

}  // namespace tavlin::filters
