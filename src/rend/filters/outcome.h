#pragma once
// What one filter computed from its column, before it becomes a table: nothing
// (unchanged copy), a row mask (placed by the caller's target), rows to keep,
// or one new cell per row (a column rewrite).
#include <algorithm>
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

// The cell of a row at a column position (null past the row's stored cells).
inline const Cell& cell_at(const Row& row, size_t col) { return row[col]; }

// Rows live in separate heap blocks: passes over one column ask for the cells
// of later rows early, so the memory waits overlap.
constexpr size_t kPrefetchRows = 16;
inline void prefetch_cell(const Row& row, size_t col, bool for_write = false) {
  if (col >= row.stored()) return;
  if (for_write)
    __builtin_prefetch(row.stored_data() + col, 1);
  else
    __builtin_prefetch(row.stored_data() + col, 0);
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

// Writes one prepared cell per row into the column `dest`: in place when
// `dest` exists (first match), else as a new last column. A short row grows
// only for a cell that is not null. Row storage is allocated before any cell
// is written, so a failure leaves the table as it was.
inline void place_cells(Table& t, const std::string& dest, std::vector<Cell>&& cells) {
  auto idx = t.col_idx(dest);
  const size_t out = idx ? *idx : t.columns.size();
  const size_t n = std::min(t.rows.size(), cells.size());
  for (size_t i = 0; i < n; ++i) {
    Row& r = t.rows[i];
    if (r.stored() <= out && !cells[i].is_null()) r.reserve(out + 1);
  }
  if (!idx) t.columns.push_back(dest);
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchRows < n) prefetch_cell(t.rows[i + kPrefetchRows], out, true);
    t.rows[i].set(out, std::move(cells[i]));
  }
}

// Writes f(row index, the row's cell at `col`) into the column `dest` of every
// row (as place_cells).
template <class F>
void rewrite_cells(Table& t, size_t col, const std::string& dest, F&& f) {
  std::vector<Cell> cells;
  cells.reserve(t.rows.size());
  for_each_cell(t, col, [&](size_t i, const Cell& c) { cells.push_back(f(i, c)); });
  place_cells(t, dest, std::move(cells));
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
