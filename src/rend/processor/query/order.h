#pragma once
// Ordering of the result rows by a list of columns (stable, first entry first).
#include <span>

#include "base/app_error.h"
#include "base/json_value.h"
#include "table/table.h"

namespace tavlin::processor {

// Fails with "Order column not found: <name>" (checked last entry first, as
// the passes run) and then leaves the table unchanged.
Status apply_sql_order(Table& table, std::span<const JsonValue> entries);

}  // namespace tavlin::processor
