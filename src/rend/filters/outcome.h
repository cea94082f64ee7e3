#pragma once
// What one filter computed from its column, before it becomes a table: nothing
// (unchanged copy), a row mask (placed by the caller's target), rows to keep,
// or a new column (a column rewrite).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/big_alloc.h"
#include "table/table.h"

namespace tavlin::filters {

// One flag per row, non-zero = set; counted, as it grows with the rows.
using RowMask = CountedVector<uint8_t>;

struct FilterOutcome {
  enum class Kind : uint8_t { Unchanged, Mask, KeepRows, Rewrite };
  Kind kind = Kind::Unchanged;
  RowMask flags;  // Mask, KeepRows
  Column column;  // Rewrite: one cell per row

  static FilterOutcome unchanged() { return {}; }
  static FilterOutcome mask(RowMask f) { return {Kind::Mask, std::move(f), {}}; }
  static FilterOutcome keep(RowMask f) { return {Kind::KeepRows, std::move(f), {}}; }
  static FilterOutcome rewrite(Column c) { return {Kind::Rewrite, {}, std::move(c)}; }
};

// Work done once per dictionary code instead of once per row pays when the
// dictionary is no larger than the rows it serves (rows kept from a big column
// share its whole dictionary).
inline bool per_code(const Column& c) { return c.coded() && c.dictionary().size() <= c.stored(); }

// Calls f(row index, cell) for every row in order.
template <class F>
void for_each_cell(const Table& t, size_t col, F&& f) {
  const Column& c = t.column(col);
  const size_t n = t.row_count();
  const size_t stored = std::min(c.stored(), n);
  for (size_t i = 0; i < stored; ++i) f(i, c[i]);
  for (size_t i = stored; i < n; ++i) f(i, Column::null_cell());
}

// Calls f(cell) at least once for every value the column's rows hold, in no
// set order (once per used code of a coded column).
template <class F>
void for_each_value(const Table& t, size_t col, F&& f) {
  t.column(col).visit_values(t.row_count(), [&](const Cell& v) {
    f(v);
    return true;
  });
}

// Puts the column as `dest`: in place of the first column of that name, else
// as a new last column. The column is made before the table changes, so a
// failure leaves the table as it was.
inline void place_column(Table& t, const std::string& dest, Column cells) {
  if (auto idx = t.col_idx(dest)) {
    t.put_column(*idx, std::move(cells));
    return;
  }
  std::string name = dest;
  t.put_column(t.col_count(), std::move(cells));
  t.columns.back() = std::move(name);
}

// A row of [0, rows) reads as null (a coded column).
inline bool codes_hold_null(const Column& c, size_t rows) {
  if (c.stored() < rows) return true;
  const auto dict = c.dictionary();
  CountedVector<uint8_t> is_null(dict.size());
  for (size_t k = 0; k < dict.size(); ++k) is_null[k] = dict[k].is_null() ? 1 : 0;
  const auto codes = c.codes();
  for (size_t i = 0; i < rows; ++i)
    if (is_null[codes[i]]) return true;
  return false;
}

// The column of f(cell) for rows [0, rows) of `src`, or nothing when f gives
// nothing for one of them. f (const Cell& -> std::optional<Cell>) must depend
// on the cell alone: a coded column calls it once per code.
template <class F>
std::optional<Column> try_map_column(const Column& src, size_t rows, F&& f) {
  const size_t stored = std::min(src.stored(), rows);
  if (per_code(src) && !codes_hold_null(src, rows)) {
    // Every row holds a value: the codes stay, only the values change. An
    // unused value that fails is no failure: the per-code pass below decides.
    Column out = src;
    if (out.stored() > rows) out.resize_stored(rows);
    bool failed = false;
    out.update_values([&](Cell& v) {
      if (failed || v.is_null()) return;  // no row reads a null
      if (auto r = f(static_cast<const Cell&>(v)))
        v = std::move(*r);
      else
        failed = true;
    });
    if (!failed) return out;
  }
  if (per_code(src)) {
    // Each used code's new value once, then every row picks its value by
    // position: no lookup of the new values per row.
    const auto dict = src.dictionary();
    const auto codes = src.codes();
    constexpr uint32_t kUnset = UINT32_MAX;
    CountedVector<uint32_t> pos(dict.size(), kUnset);
    ColumnBuilder values;
    CountedVector<uint32_t> pick(rows);
    for (size_t i = 0; i < stored; ++i) {
      uint32_t& p = pos[codes[i]];
      if (p == kUnset) {
        auto r = f(dict[codes[i]]);
        if (!r) return std::nullopt;
        p = static_cast<uint32_t>(values.size());
        values.push(std::move(*r));
      }
      pick[i] = p;
    }
    if (stored < rows) {
      auto after = f(Column::null_cell());
      if (!after) return std::nullopt;
      const uint32_t p = static_cast<uint32_t>(values.size());
      values.push(std::move(*after));
      std::fill(pick.begin() + static_cast<std::ptrdiff_t>(stored), pick.end(), p);
    }
    return values.finish().gather(pick);
  }
  ColumnBuilder b;
  b.reserve(rows);
  for (size_t i = 0; i < stored; ++i) {
    auto r = f(src[i]);
    if (!r) return std::nullopt;
    b.push(std::move(*r));
  }
  if (stored < rows) {
    auto after = f(Column::null_cell());
    if (!after) return std::nullopt;
    if (after->is_null()) {
      b.push_nulls(rows - stored);
    } else {
      for (size_t i = stored; i < rows; ++i) b.push(*after);
    }
  }
  return b.finish();
}

// The same for an f (const Cell& -> Cell) that never fails.
template <class F>
Column map_column(const Column& src, size_t rows, F&& f) {
  return *try_map_column(src, rows, [&](const Cell& c) { return std::optional<Cell>(f(c)); });
}

// Writes f(the row's cell at `col`) into the column `dest` of every row (as
// place_column).
template <class F>
void rewrite_cells(Table& t, size_t col, const std::string& dest, F&& f) {
  place_column(t, dest, map_column(t.column(col), t.row_count(), f));
}

// One flag per row from a predicate on the row's cell; the predicate must
// depend on the cell alone (once per used code of a coded column).
template <class Pred>
RowMask mask_of(const Table& t, size_t col, Pred&& pred) {
  const Column& c = t.column(col);
  const size_t n = t.row_count();
  const size_t stored = std::min(c.stored(), n);
  RowMask flags(n);
  if (per_code(c)) {
    const auto dict = c.dictionary();
    const auto codes = c.codes();
    CountedVector<uint8_t> memo(dict.size(), 2);  // 2: not yet asked
    for (size_t i = 0; i < stored; ++i) {
      const uint32_t code = codes[i];
      uint8_t v = memo[code];
      if (v == 2) v = memo[code] = pred(dict[code]) ? 1 : 0;
      flags[i] = v;
    }
  } else {
    for (size_t i = 0; i < stored; ++i) flags[i] = pred(c[i]) ? 1 : 0;
  }
  if (stored < n) std::fill(flags.begin() + static_cast<std::ptrdiff_t>(stored), flags.end(),
                            pred(Column::null_cell()) ? 1 : 0);
  return flags;
}

}  // namespace tavlin::filters
