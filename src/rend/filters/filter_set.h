#pragma once
// Replay of a filter set: entries {column, name, value, sort} applied in order,
// each on the table the earlier ones left.
#include <optional>

#include <string>
#include <vector>

#include "base/json_value.h"
#include "filters/filter_value.h"
#include "table/table.h"

namespace tavlin::processor {

// One entry of a filter set. Members missing or not strings read as ""
// ("None" for sort).
struct FilterEntry {
  std::string column, name, value, sort;
  explicit FilterEntry(const JsonValue& entry);
  // The "old : new" pairs of a replace filter; nothing for other names.
  std::optional<std::vector<filters::ReplacePair>> pairs() const;
};

// Sorts (unless sort is "None"; ascending only for "ASC"), then filters (unless
// name is "None"). Members missing or not strings read as "" ("None" for sort);
// elements that are not objects do nothing; a non-array does nothing.
void apply_filters_to_table(Table& table, const JsonValue& entries);
// The same on a table that stays as it is: the first entry that does something
// builds its result from `source` (a filter copies only the rows it keeps), the
// later ones change that result. Nothing when no entry does anything. A copy
// that does not fit the memory budget throws std::bad_alloc.
std::optional<Table> apply_filters_to_table(const Table& source, const JsonValue& entries);

}  // namespace tavlin::processor
