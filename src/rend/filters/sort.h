#pragma once
// Sorting a table by one column: numbers by value, dates by day, other texts
// without regard to letter case, empty cells last in both directions. Stable.
#include <string_view>

#include "table/table.h"

namespace tavlin::filters {

// A missing column gives an unchanged copy. The column is converted to numbers
// first when it is a number column. Sorting a table that stays as it is
// throws std::bad_alloc when its copy does not fit the memory budget.
Table sort_column(const Table& table, std::string_view column, bool ascending);
Table sort_column(Table&& table, std::string_view column, bool ascending);

}  // namespace tavlin::filters
