#pragma once
// Total column and total row of a grouped or pivoted result. Value columns
// holding text aggregates are left out of the sums.
#include <span>
#include <vector>

#include "base/json_value.h"
#include "table/table.h"

namespace tavlin::processor {

// One flag per value column (after the first key_count columns): true where
// the column holds a text aggregate (value column i belongs to spec i modulo
// the number of specs).
std::vector<bool> string_result_column_flags(size_t column_count, size_t key_count, std::span<const JsonValue> specs);

// Appends "Total": per row, the rounded sum of its numeric value cells.
void add_total_column(Table& table, size_t key_count, std::span<const JsonValue> specs);

// Appends a row: "Total", empty key texts, the rounded column sums (empty text
// under text aggregates; the last column summed when it is the total column).
void add_total_row(Table& table, size_t key_count, std::span<const JsonValue> specs, bool has_total_column);

}  // namespace tavlin::processor
