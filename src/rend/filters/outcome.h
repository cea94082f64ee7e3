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

// Writes one cell per row into the column `dest`: in place when it exists
// (first match), else as a new last column. Short rows are padded first.
void place_cells(Table& t, const std::string& dest, std::vector<Cell>&& cells);

// One flag per row from a predicate on the row's cell.
template <class Pred>
std::vector<uint8_t> mask_of(const Table& t, size_t col, Pred&& pred) {
  std::vector<uint8_t> flags(t.rows.size());
  for (size_t i = 0; i < t.rows.size(); ++i) flags[i] = pred(cell_at(t.rows[i], col)) ? 1 : 0;
  return flags;
}

}  // namespace tavlin::filters
