#include "table/table.h"

#include <algorithm>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/text.h"
#include "table/preview.h"

namespace tavlin {

std::optional<size_t> Table::col_idx(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return i;
  return std::nullopt;
}

JsonValue Table::row_to_obj(const Row& row) const { return table::RowObjectBuilder(columns).build(row); }

const Cell Row::kNull;

bool Row::operator==(const Row& o) const {
  const size_t n = std::max(cells_.size(), o.cells_.size());
  for (size_t i = 0; i < n; ++i)
    if (!((*this)[i] == o[i])) return false;
  return true;
}

uint64_t Table::stored_cells() const {
  uint64_t n = 0;
  for (const Row& r : rows) n += r.stored();
  return n;
}

Table Table::select_cols(const std::vector<std::string>& names) const {
  Table out;
  out.columns = names;
  std::vector<std::optional<size_t>> pos;
  pos.reserve(names.size());
  for (const auto& n : names) pos.push_back(col_idx(n));
  out.rows.reserve(rows.size());
  for (const Row& r : rows) {
    // Up to the last selected column the row stores.
    size_t width = pos.size();
    while (width > 0 && (!pos[width - 1] || *pos[width - 1] >= r.stored())) --width;
    Row nr;
    nr.reserve(width);
    for (size_t i = 0; i < width; ++i) nr.push_back(pos[i] ? r[*pos[i]] : Cell());
    out.rows.push_back(std::move(nr));
  }
  return out;
}

void Table::add_const_column(const std::string& name, std::string_view value) {
  Cell v = Cell::string(value);
  if (auto idx = col_idx(name)) {
    for (Row& r : rows) r.set(*idx, v);
    return;
  }
  columns.push_back(name);
  for (Row& r : rows) r.set(columns.size() - 1, v);
}

namespace table {

std::string compact_json(const JsonValue& v) {
  return v.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

void append_cell_text(std::string& out, const Cell& c) {
  switch (c.kind()) {
    case Cell::Kind::Null: break;
    case Cell::Kind::Bool: out += c.as_bool() ? "true" : "false"; break;
    case Cell::Kind::UInt: num::append_uint(out, c.as_uint()); break;
    case Cell::Kind::Int: num::append_int(out, c.as_int()); break;
    case Cell::Kind::Float: num::append_float(out, c.as_float()); break;
    case Cell::Kind::String: out += c.str(); break;
    case Cell::Kind::Json: out += compact_json(c.json()); break;
  }
}

std::string cell_as_str(const Cell& c) {
  if (c.is_string()) return std::string(c.str());
  std::string s;
  append_cell_text(s, c);
  return s;
}

std::string_view cell_text_view(const Cell& c, std::string& buf) {
  if (c.is_string()) return c.str();
  buf.clear();
  append_cell_text(buf, c);
  return buf;
}

uint64_t cells_bytes(const Table& t) {
  return budget::stored_table_bytes(t.row_count(), t.stored_cells(), t.col_count());
}

bool is_empty_cell(const Cell& c) {
  if (c.is_null()) return true;
  if (!c.is_string()) return false;
  return text::trim(c.str()).empty();
}

}  // namespace table
}  // namespace tavlin
