#pragma once
// A table as text for comparisons: the names, then one JSON array per row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/table.h"

namespace tavlin::testing {

inline std::vector<std::string> dump_table(const Table& t) {
  std::vector<std::string> out;
  JsonValue names = JsonValue::array();
  for (const auto& c : t.columns) names.push_back(c);
  out.push_back(names.dump());
  // No cells past the table's width or its last row.
  EXPECT_LE(t.data.size(), t.columns.size());
  for (const Column& c : t.data) EXPECT_LE(c.stored(), t.row_count());
  for (RowRef r : t.rows()) {
    JsonValue row = JsonValue::array();
    for (size_t j = 0; j < t.columns.size(); ++j) row.push_back(r[j].to_json());
    out.push_back(row.dump());
  }
  return out;
}

}  // namespace tavlin::testing
