#pragma once
// Small tables for the query-builder tests and an exact, typed text of cells
// (so 1 and 1.0, -0 and 0, null and "" stay apart).
#include <initializer_list>
#include <string>
#include <vector>

#include "base/json_value.h"
#include "base/number_text.h"
#include "table/table.h"

namespace qtest {

using tavlin::Cell;
using tavlin::JsonValue;
using tavlin::Row;
using tavlin::Table;

inline Cell S(const char* s) { return Cell::string(s); }
inline Cell U(uint64_t v) { return Cell::uint(v); }
inline Cell I(int64_t v) { return Cell::integer(v); }
inline Cell F(double v) { return Cell::real(v); }
inline Cell B(bool v) { return Cell::boolean(v); }
inline Cell N() { return Cell(); }

// A table of these rows (a short row reads null past its cells). Columns of
// repeated values come out coded.
inline Table make_table(std::vector<std::string> columns, const std::vector<Row>& rows) {
  return Table::from_rows(std::move(columns), rows);
}

// The same cells with every column held plain, for the paths that read cells
// rather than dictionary codes.
inline Table plain_copy(const Table& t) {
  Table out = t.clone();
  for (tavlin::Column& col : out.data) {
    tavlin::ColumnBuilder plain = tavlin::ColumnBuilder::plain_cells();
    plain.append(col, col.stored());
    col = plain.finish();
  }
  return out;
}

// The entries of a JSON array text.
inline std::vector<JsonValue> J(const char* json_array) {
  JsonValue v = JsonValue::parse(json_array);
  return std::vector<JsonValue>(v.begin(), v.end());
}

// null, "text", u5, i-5, f1.5, true.
inline std::string typed(const Cell& c) {
  switch (c.kind()) {
    case Cell::Kind::Null: return "null";
    case Cell::Kind::Bool: return c.as_bool() ? "true" : "false";
    case Cell::Kind::UInt: return "u" + std::to_string(c.as_uint());
    case Cell::Kind::Int: return "i" + std::to_string(c.as_int());
    case Cell::Kind::Float: return "f" + tavlin::num::format_float(c.as_float());
    case Cell::Kind::String: return "\"" + std::string(c.str()) + "\"";
    case Cell::Kind::Json: return tavlin::table::cell_as_str(c);
  }
  return "?";
}

// Row r over every column of the table, cells separated by spaces.
inline std::string typed_row(const Table& t, size_t r) {
  std::string s;
  for (size_t c = 0; c < t.col_count(); ++c) s += (c ? " " : "") + typed(t.at(r, c));
  return s;
}

// One line per row.
inline std::vector<std::string> typed_rows(const Table& t) {
  std::vector<std::string> out;
  for (size_t r = 0; r < t.row_count(); ++r) out.push_back(typed_row(t, r));
  return out;
}

// Cell texts of one column.
inline std::vector<std::string> column_texts(const Table& t, size_t col) {
  std::vector<std::string> out;
  for (size_t r = 0; r < t.row_count(); ++r) out.push_back(tavlin::table::cell_as_str(t.at(r, col)));
  return out;
}

}  // namespace qtest
