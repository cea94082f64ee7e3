#pragma once
// The grouping step with pivot columns: one row per group and, for each
// distinct pivot key, one block of value columns (one per result column spec).
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "processor/query/grouping.h"
#include "table/table.h"

namespace tavlin::processor {

Result<Table> pivot_table(const Table& table, const std::vector<std::string>& group_by,
                          const std::vector<std::string>& pivot_columns, std::span<const JsonValue> pivot_sorts,
                          std::span<const JsonValue> specs, const GroupingPlan& plan = {});

}  // namespace tavlin::processor
