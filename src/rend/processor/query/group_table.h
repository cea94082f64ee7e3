#pragma once
// The grouping step without pivot columns: one row per distinct combination
// of the group-by texts, then one aggregate per result column spec.
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "processor/query/grouping.h"
#include "table/table.h"

namespace tavlin::processor {

Result<Table> group_table(const Table& table, const std::vector<std::string>& group_by,
                          std::span<const JsonValue> specs, const GroupingPlan& plan = {});

}  // namespace tavlin::processor
