/*
 * Stores a table by column and derives new tables from it. Names and cells sit in two vectors that
 * may differ in length, and a column may store fewer cells than there are rows; whatever is not
 * stored reads as null, so the row count is held apart in nrows_. Methods that build a new table
 * fix its names and row count first, fill its columns, then verify the result. The helpers at the
 * end turn single cells into text.
 */
#include "table/table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/parallel.h"
#include "base/text.h"
#include "table/preview.h"

namespace tavlin {

std::optional<size_t> Table::col_idx(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return i;
  return std::nullopt;
}

JsonValue Table::row_to_obj(RowRef row) const { return table::RowObjectBuilder(columns).build(row); }

const Cell Row::kNull;
const Column Table::kNoCells;

bool Row::operator==(const Row& o) const {
  const size_t n = std::max(cells_.size(), o.cells_.size());
  for (size_t i = 0; i < n; ++i)
    if (!((*this)[i] == o[i])) return false;
  return true;
}

Row RowRef::to_row() const {
  // Columns past either bound have no cells, so the backward scan starts at the stored ones. A row
  // reading 7, null, null ends with last = 1 and copies one cell.
  const size_t width = std::min(t_->columns.size(), t_->data.size());
  size_t last = width;
  while (last > 0 && (*this)[last - 1].is_null()) --last;
  Row out;
  out.reserve(last);
  for (size_t c = 0; c < last; ++c) out.push_back((*this)[c]);
  return out;
}

Table Table::from_rows(std::vector<std::string> names, const std::vector<Row>& rows) {
  Table t(std::move(names), 0);
  t.assign_rows(rows);
  return t;
}

void Table::assign_rows(const std::vector<Row>& rows) {
  size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.stored());
  std::vector<Column> cols(width);
  // Each task writes only cols[c], so no lock is needed. Short rows still push a null, which keeps
  // position r in every column equal to row r.
  parallel_for(width, [&](size_t c) {
    ColumnBuilder b;
    b.reserve(rows.size());
    for (const Row& r : rows) b.push(r[c]);
    cols[c] = b.finish();
  });
  data = std::move(cols);
  nrows_ = rows.size();
  verify();
}

std::vector<Row> Table::to_rows() const {
  std::vector<Row> out;
  out.reserve(nrows_);
  for (RowRef r : rows()) out.push_back(r.to_row());
  return out;
}

Column& Table::column(size_t c) {
  // Growing may move the stored columns, so references taken earlier from this call can dangle.
  if (c >= data.size()) data.resize(c + 1);
  return data[c];
}

void Table::set(size_t r, size_t c, Cell v) {
  // The row count grows even when the cell is then not stored: writing null at row 5 of a 2-row
  // table leaves 6 rows.
  if (r >= nrows_) nrows_ = r + 1;
  if (v.is_null() && c >= data.size()) return;
  column(c).set(r, std::move(v));
}

void Table::push_row(const Row& row) {
  const size_t r = nrows_++;
  for (size_t c = 0; c < row.stored(); ++c)
    if (!row[c].is_null()) column(c).set(r, row[c]);
}

void Table::set_row_count(size_t n) {
  // Shrinking must cut the stored cells too, or the dropped values would come back when the count
  // grows again. Growing changes only the count.
  if (n < nrows_)
    for (Column& c : data)
      if (c.stored() > n) c.resize_stored(n), c.trim_nulls();
  nrows_ = n;
  verify();
}

void Table::erase_column(size_t c) {
  // The two checks are separate because trailing columns may have a name but no cells: erasing
  // column 4 of 5 with 3 stored removes just the name.
  if (c < data.size()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(c));
  if (c < columns.size()) columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(c));
}

void Table::insert_column(size_t at, std::string name, Column cells) {
  at = std::min(at, columns.size());
  // An empty column still has to be inserted among stored ones, to shift those after it. Beyond
  // them the name alone is enough.
  if (!cells.empty() || at < data.size()) {
    if (data.size() < at) data.resize(at);
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), std::move(cells));
  }
  columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), std::move(name));
}

void Table::put_column(size_t c, Column cells) {
  if (cells.stored() > nrows_) cells.resize_stored(nrows_), cells.trim_nulls();
  if (c >= columns.size()) {
    columns.resize(c + 1);
  }
  column(c) = std::move(cells);
  verify_column(c);
}

Table Table::gather(std::span<const uint32_t> idx) const {
  Table out(columns, idx.size());
  out.data.resize(data.size());
  parallel_for(data.size(), [&](size_t c) { out.data[c] = data[c].gather(idx); });
  out.verify();
  return out;
}

Table Table::keep(std::span<const uint8_t> mask, size_t kept) const {
  Table out(columns, kept);
  // Sized before the tasks start, so that each can fill its own slot without moving the others.
  out.data.resize(data.size());
  parallel_for(data.size(), [&](size_t c) { out.data[c] = data[c].keep(mask, kept); });
  out.verify();
  return out;
}

Table Table::slice_rows(size_t from, size_t to) const {
  // Clamping `to` first and then `from` against it keeps to - from from wrapping: with 10 rows,
  // [12, 20) becomes [10, 10), an empty table.
  to = std::min(to, nrows_);
  from = std::min(from, to);
  Table out(columns, to - from);
  out.data.resize(data.size());
  parallel_for(data.size(), [&](size_t c) { out.data[c] = data[c].slice(from, to); });
  out.verify();
  return out;
}

void Table::permute(std::span<const uint32_t> order) {
  for (Column& c : data) c = c.gather(order);
  nrows_ = order.size();
  verify();
}

bool Table::operator==(const Table& o) const {
  if (columns != o.columns || nrows_ != o.nrows_) return false;
  const size_t n = std::max(data.size(), o.data.size());
  for (size_t c = 0; c < n; ++c)
    if (!(column(c) == o.column(c))) return false;
  return true;
}

std::string Table::fault() const {
  for (size_t c = 0; c < data.size(); ++c)
    if (std::string f = data[c].fault(nrows_); !f.empty()) return "column " + std::to_string(c) + ": " + f;
  return {};
}

void Table::verify_or_abort() const {
  const std::string f = fault();
  if (f.empty()) return;
  std::fprintf(stderr, "unsound table: %s\n", f.c_str());
  std::abort();
}

void Table::verify_or_abort(size_t c) const {
  if (c >= data.size()) return;
  const std::string f = data[c].fault(nrows_);
  if (f.empty()) return;
  std::fprintf(stderr, "unsound table: column %zu: %s\n", c, f.c_str());
  std::abort();
}

Table Table::select_cols(const std::vector<std::string>& names) const {
  Table out(names, nrows_);
  // A repeated name repeats its column. Names without cells store nothing, though a later stored
  // column puts an empty one in their place.
  for (size_t i = 0; i < names.size(); ++i)
    if (auto c = col_idx(names[i]); c && !column(*c).empty()) out.column(i) = column(*c);
  out.verify();
  return out;
}

void Table::add_const_column(const std::string& name, std::string_view value) {
  ColumnBuilder b;
  Cell v = Cell::string(value);
  b.reserve(nrows_);
  for (size_t r = 0; r < nrows_; ++r) b.push(v);
  Column col = b.finish();
  if (auto idx = col_idx(name)) {
    column(*idx) = std::move(col);
  } else {
    columns.push_back(name);
    column(columns.size() - 1) = std::move(col);
  }
  // The name exists on both paths by now, so the fallback 0 is not reached.
  verify_column(col_idx(name).value_or(0));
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
  // The view points into the cell here and into `buf` otherwise, so reusing `buf` for another cell
  // invalidates the earlier text.
  if (c.is_string()) return c.str();
  buf.clear();
  append_cell_text(buf, c);
  return buf;
}

bool is_empty_cell(const Cell& c) {
  if (c.is_null()) return true;
  // Numbers, booleans and JSON count as filled, even 0 and false.
  if (!c.is_string()) return false;
  return text::trim(c.str()).empty();
}

}  // namespace table
}  // namespace tavlin
