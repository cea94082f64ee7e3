#pragma once
// Small tables written as JSON for the filter tests, and their cells read back
// as JSON.
#include <string>
#include <string_view>
#include <vector>

#include "filters/apply.h"
#include "table/table.h"

namespace tavlin::testing {

// Rows as a JSON array of arrays.
inline Table make_table(std::vector<std::string> columns, std::string_view rows) {
  std::vector<Row> cells;
  for (const auto& r : JsonValue::parse(rows)) {
    Row row;
    for (const auto& c : r) row.push_back(Cell::from_json(c));
    cells.push_back(std::move(row));
  }
  return Table::from_rows(std::move(columns), cells);
}

// One column named `name`, one row per element of the JSON array.
inline Table column_table(std::string_view cells, std::string name = "C") {
  std::vector<Row> rows;
  for (const auto& c : JsonValue::parse(cells)) rows.push_back({Cell::from_json(c)});
  return Table::from_rows({std::move(name)}, rows);
}

inline JsonValue column_json(const Table& t, std::string_view name) {
  JsonValue out = JsonValue::array();
  auto idx = t.col_idx(name);
  for (RowRef r : t.rows()) out.push_back(idx ? r[*idx].to_json() : JsonValue());
  return out;
}

inline JsonValue rows_json(const Table& t) {
  JsonValue out = JsonValue::array();
  for (RowRef r : t.rows()) {
    JsonValue row = JsonValue::array();
    for (size_t j = 0; j < t.columns.size(); ++j) row.push_back(r[j].to_json());
    out.push_back(std::move(row));
  }
  return out;
}

// The row mask of a row-test filter on column C, as a text of 1 and 0.
inline std::string flags(const Table& t, std::string_view filter, const filters::Terms& terms) {
  Table out = filters::apply_filter(t, filter, "C", terms, std::nullopt, std::string("__flag"), "1", "0");
  std::string s;
  auto idx = out.col_idx("__flag");
  if (!idx) return "unchanged";
  for (RowRef r : out.rows()) s += std::string(r[*idx].str());
  return s;
}

}  // namespace tavlin::testing
