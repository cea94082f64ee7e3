#pragma once
// Replay of a filter set: entries {column, name, value, sort} applied in order,
// each on the table the earlier ones left.
#include "base/json_value.h"
#include "table/table.h"

namespace tavlin::processor {

// Sorts (unless sort is "None"; ascending only for "ASC"), then filters (unless
// name is "None"). Members missing or not strings read as "" ("None" for sort);
// elements that are not objects do nothing; a non-array does nothing.
void apply_filters_to_table(Table& table, const JsonValue& entries);

}  // namespace tavlin::processor
