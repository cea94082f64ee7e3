#pragma once
// Table: column names and rows of cells. Every row holds one cell per column.
// Copies are deep in meaning (cells are immutable values).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "table/cell.h"

namespace tavlin {

using Row = std::vector<Cell>;

struct Table {
  std::vector<std::string> columns;
  std::vector<Row> rows;

  Table clone() const { return *this; }
  size_t row_count() const { return rows.size(); }
  size_t col_count() const { return columns.size(); }

  // First column whose name equals `name` byte for byte.
  std::optional<size_t> col_idx(std::string_view name) const;
  // Object of column name -> cell over the first min(row, columns) positions;
  // a repeated name keeps its first place and takes the later value.
  JsonValue row_to_obj(const Row& row) const;
  // New table with the given columns in the given order; a missing name or a
  // short row gives null cells.
  Table select_cols(const std::vector<std::string>& names) const;
  // Overwrites the first column of that name with string cells, or appends one.
  void add_const_column(const std::string& name, std::string_view value);

  // Column types (defined in col_type.cpp): numeric conversion after loading a
  // text file, and the conversions the user can force.
  bool convert_column(const std::string& name);
  // The same for the column at a position (no name lookup: loaders of wide files).
  bool convert_column_at(size_t col);
  void force_convert_column(const std::string& name, std::string_view target);

  // Preview and column information (defined in preview.cpp).
  JsonValue preview_data() const;
  JsonValue column_info(const std::string& name) const;
};

namespace table {

// The text of a cell: the one rule by which the engine turns a cell into text.
std::string cell_as_str(const Cell& c);
// Appends the cell text to `out` (no allocation for most cells).
void append_cell_text(std::string& out, const Cell& c);
// The text of a string cell without copying, or the text of another cell built
// in `buf`.
std::string_view cell_text_view(const Cell& c, std::string& buf);

// Null, or a string that is blank after Unicode trimming.
bool is_empty_cell(const Cell& c);

// Compact JSON text (no spaces, members in stored order), invalid UTF-8 replaced.
std::string compact_json(const JsonValue& v);

}  // namespace table
}  // namespace tavlin
