#pragma once
// What one filter computed from its column, before it becomes a table: nothing
// (unchanged copy), a row mask (placed by the caller's target), rows to keep,
// or one new cell per row (a column rewrite).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/table.h"

namespace tavlin::filters {

struct FilterOutcome {
  enum class Kind : uint8_t { Unchanged, Mask, KeepRows, Rewrite };
  Kind kind = Kind::Unchanged;
  std::vector<uint8_t> flags;  // Mask, KeepRows
  std::vector<Cell> cells;     // Rewrite

  static FilterOutcome unchanged() { return {}; }
  static FilterOutcome mask(std::vector<uint8_t> f) { return {Kind::Mask, std::move(f), {}}; }
  static FilterOutcome keep(std::vector<uint8_t> f) { return {Kind::KeepRows, std::move(f), {}}; }
  static FilterOutcome rewrite(std::vector<Cell> c) { return {Kind::Rewrite, {}, std::move(c)}; }
};

// The cell of a row at a column position; a row shorter than the columns reads
// its missing cells as null.
inline const Cell& cell_at(const Row& row, size_t col) {
  static const Cell kNull;
  return col < row.size() ? row[col] : kNull;
}

// Rows live in separate heap blocks: passes over one column ask for the cells
// of later rows early, so the memory waits overlap.
constexpr size_t kPrefetchRows = 16;
inline void prefetch_cell(const Row& row, size_t col, bool for_write = false) {
  if (col >= row.size()) return;
  if (for_write)
    __builtin_prefetch(row.data() + col, 1);
  else
    __builtin_prefetch(row.data() + col, 0);
}

// Calls f(row index, cell) for every row in order.
template <class F>
void for_each_cell(const Table& t, size_t col, F&& f) {
  const size_t n = t.rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchRows < n) prefetch_cell(t.rows[i + kPrefetchRows], col);
    f(i, cell_at(t.rows[i], col));
  }
}

// Writes f(row index, the row's cell at `col`) into the column `dest` of every
// row, in one pass: in place when `dest` exists (first match), else as a new
// last column. Short rows are padded. Row storage is allocated before the pass,
// so when f allocates nothing a failure leaves the table as it was.
template <class F>
void rewrite_cells(Table& t, size_t col, const std::string& dest, F&& f) {
  auto idx = t.col_idx(dest);
  const size_t width = idx ? t.columns.size() : t.columns.size() + 1;
  const size_t out = idx ? *idx : width - 1;
  for (Row& r : t.rows)
    if (r.size() < width) r.reserve(width);
  if (!idx) t.columns.push_back(dest);
  const size_t n = t.rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchRows < n) prefetch_cell(t.rows[i + kPrefetchRows], out, true);
    Row& r = t.rows[i];
    Cell c = f(i, cell_at(r, col));
    if (r.size() < width) r.resize(width);
    r[out] = std::move(c);
  }
}

// Writes one prepared cell per row into the column `dest` (as rewrite_cells).
inline void place_cells(Table& t, const std::string& dest, std::vector<Cell>&& cells) {
  rewrite_cells(t, 0, dest, [&](size_t i, const Cell&) { return std::move(cells[i]); });
}

// One flag per row from a predicate on the row's cell.
template <class Pred>
std::vector<uint8_t> mask_of(const Table& t, size_t col, Pred&& pred) {
  std::vector<uint8_t> flags(t.rows.size());
  for_each_cell(t, col, [&](size_t i, const Cell& c) { flags[i] = pred(c) ? 1 : 0; });
  return flags;
}

// One new cell per row from the row's cell.
template <class F>
std::vector<Cell> map_cells(const Table& t, size_t col, F&& f) {
  std::vector<Cell> cells;
  cells.reserve(t.rows.size());
  for_each_cell(t, col, [&](size_t, const Cell& c) { cells.push_back(f(c)); });
  return cells;
}

}  // namespace tavlin::filters
