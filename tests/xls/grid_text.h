#pragma once
// A sheet grid as text for reader tests: each cell as JSON ("null" for an
// empty one) followed by a comma, one line per row.
#include <string>

#include "workbook/workbook.h"

inline std::string grid_text(const tavlin::workbook::SheetGrid& g) {
  std::string out;
  for (const auto& row : g.rows) {
    for (size_t j = 0; j < g.width; ++j) out += (row[j].is_null() ? "null" : row[j].to_json().dump()) + ",";
    out += "\n";
  }
  return out;
}
