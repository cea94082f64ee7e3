#include "processor/df_state.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>
#include <vector>

#include "base/budget.h"
#include "base/parallel.h"
#include "base/text.h"
#include "loader/load.h"

namespace tavlin::processor {
namespace {

uint64_t cells_bytes(const Table& t) { return table::cells_bytes(t); }

// Texts longer than a cell, each in its own block (header and allocator
// overhead included). Copies share them, so only a loaded table counts them.
// A coded column holds each distinct value once: its dictionary is counted.
uint64_t long_text_bytes(const Table& t) {
  constexpr size_t kBlock = 65536;
  struct Piece {
    std::span<const Cell> cells;
  };
  std::vector<Piece> pieces;
  for (const Column& col : t.data) {
    const std::span<const Cell> cells = col.coded() ? col.dictionary() : col.plain_cells();
    for (size_t at = 0; at < cells.size(); at += kBlock)
      pieces.push_back({cells.subspan(at, std::min(kBlock, cells.size() - at))});
  }
  std::atomic<uint64_t> total{0};
  parallel_for(pieces.size(), [&](size_t p) {
    uint64_t sum = 0;
    for (const Cell& c : pieces[p].cells) {
      if (c.is_string()) {
        const size_t n = c.str().size();
        if (n > 15) sum += n + 24;
      } else if (c.is_json()) {
        sum += 64;
      }
    }
    total.fetch_add(sum, std::memory_order_relaxed);
  });
  return total.load();
}

// Bytes a copy of `t` with `cols` columns takes at most: its columns'
// stored rows (a coded one shares its dictionary), a column added a cell a
// row, and the names.
uint64_t copy_bytes(const Table& t, size_t cols) {
  const uint64_t rows = t.row_count();
  uint64_t cells = t.gathered_bytes(rows), widest = 0, most = 0;
  for (const Column& c : t.data) widest = std::max(widest, c.gathered_bytes(rows));
  if (cols > t.col_count()) {
    widest = std::max(widest, rows * budget::kCellBytes);
    uint64_t added = 0;
    if (__builtin_mul_overflow(uint64_t{cols - t.col_count()}, rows * budget::kCellBytes, &added) ||
        __builtin_add_overflow(cells, added, &cells))
      cells = UINT64_MAX;
  }
  // No more than `cols` columns of the widest kind.
  if (__builtin_mul_overflow(widest, uint64_t{cols}, &most)) most = UINT64_MAX;
  const uint64_t names = budget::stored_table_bytes(0, 0, cols);
  cells = std::min(cells, most);
  return cells > UINT64_MAX - names ? UINT64_MAX : cells + names;
}

}  // namespace

SharedTable::SharedTable(Table t, uint64_t extra_bytes) {
  uint64_t bytes = cells_bytes(t);
  bytes = bytes > UINT64_MAX - extra_bytes ? UINT64_MAX : bytes + extra_bytes;
  held_ = std::make_shared<Held>(Held{std::move(t), budget::Hold(bytes)});
}

Table& SharedTable::edit_shared_by(size_t holders) {
  if (!held_) {
    held_ = std::make_shared<Held>();
  } else if (static_cast<size_t>(held_.use_count()) > holders) {
    std::optional<budget::Hold> room = budget::Hold::take(cells_bytes(held_->table));
    if (!room) throw OutOfBudget();
    held_ = std::make_shared<Held>(Held{held_->table.clone(), std::move(*room)});
  }
  return held_->table;
}

void check_copy(const Table& t, size_t cols) {
  if (!budget::fits_beside_held(copy_bytes(t, cols))) throw OutOfBudget();
}

Table checked_select(const Table& t, const std::vector<std::string>& names) {
  check_copy(t, names.size());
  return t.select_cols(names);
}

DfState DfState::from_loaded_table(Table table) {
  const uint64_t texts = long_text_bytes(table);
  return holding(std::move(table), texts);
}

Result<DfState> DfState::load(Table table) {
  const uint64_t cells = cells_bytes(table);
  if (!budget::fits_beside_held(cells)) return AppError(std::string(kTooLarge));
  const uint64_t texts = long_text_bytes(table);
  if (texts > UINT64_MAX - cells || !budget::fits_beside_held(cells + texts)) return AppError(std::string(kTooLarge));
  return holding(std::move(table), texts);
}

DfState DfState::holding(Table table, uint64_t texts) {
  DfState s;
  s.orig = SharedTable(std::move(table), texts);
  s.base = s.orig;
  s.view = s.orig;
  return s;
}

bool DfState::fits_in_memory(uint64_t rows, uint64_t cols) {
  return budget::fits_beside_held(budget::table_bytes(rows, cols));
}

Result<uint64_t> DfState::check_fits(uint64_t rows, uint64_t cols) {
  if (!fits_in_memory(rows, cols)) return AppError(std::string(kTooLarge));
  return budget::table_bytes(rows, cols);
}

Table apply_header_row(const Table& orig, uint64_t n) {
  check_copy(orig);
  if (n == 0 || n > orig.row_count()) return orig.clone();
  const RowRef header = orig.row(n - 1);
  std::vector<std::string> names;
  names.reserve(orig.col_count());
  for (size_t i = 0; i < orig.col_count(); ++i) {
    std::string name = table::cell_as_str(header[i]);
    if (text::trim(name).empty()) name = "Unnamed" + std::to_string(i);
    names.push_back(std::move(name));
  }
  Table t = orig.slice_rows(n, orig.row_count());
  t.columns = table::deduplicate_names(names);
  return t;
}

void DfState::set_header_row(uint64_t n) {
  // Without a header row to take, base is orig itself.
  SharedTable new_base = (n == 0 || n > orig->row_count()) ? orig : SharedTable(apply_header_row(*orig, n));
  header_row = n;
  base = new_base;
  view = std::move(new_base);
  selected_columns.clear();
  type_overrides.clear();
  filtered.reset();
  grouped.reset();
}

void DfState::apply_sel_cols(std::vector<std::string> names) {
  SharedTable new_view(checked_select(*base, names));
  selected_columns = std::move(names);
  filtered = new_view;
  view = std::move(new_view);
}

}  // namespace tavlin::processor
