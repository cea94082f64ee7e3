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

inline Table make_table(std::vector<std::string> columns, std::vector<Row> rows) {
  Table t;
  t.columns = std::move(columns);
  t.rows = std::move(rows);
  return t;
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

inline std::string typed(const Row& r) {
  std::string s;
  for (size_t i = 0; i < r.stored(); ++i) s += (i ? " " : "") + typed(r[i]);
  return s;
}

// One line per row, cells separated by spaces.
inline std::vector<std::string> typed_rows(const Table& t) {
  std::vector<std::string> out;
  for (const Row& r : t.rows) out.push_back(typed(r));
  return out;
}

// Cell texts of one column.
inline std::vector<std::string> column_texts(const Table& t, size_t col) {
  std::vector<std::string> out;
  for (const Row& r : t.rows) out.push_back(tavlin::table::cell_as_str(r[col]));
  return out;
}

}  // namespace qtest
