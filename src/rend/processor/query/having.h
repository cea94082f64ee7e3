#pragma once
// Conditions on groups (the HAVING step) over a grouped or pivoted result.
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "table/table.h"

namespace tavlin::processor {

// The target of a having entry in a pivot result: one column, or the sum of
// the row's numbers in several value columns.
struct HavingColumn {
  struct Single {
    size_t pos;
  };
  struct Sum {
    std::vector<size_t> positions;
  };
  std::variant<Single, Sum> target;
};

// A column of that name wins; else a result column alias: with one spec every
// value column, with more the value columns whose names end with the alias.
Result<HavingColumn> resolve_having_column(const Table& table, std::string_view name,
                                           std::span<const JsonValue> specs, size_t key_count);

// Without pivoting this is apply_sql_conditions on the result's columns.
Status apply_sql_having(Table& table, std::span<const JsonValue> entries, std::span<const JsonValue> specs,
                        bool pivoting, size_t key_count);

}  // namespace tavlin::processor
