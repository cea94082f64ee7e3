#include "workbook/grid_builder.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/budget.h"

namespace tavlin::workbook {

Status GridBuilder::charge(uint64_t cells) {
  charged_bytes_ += cells * sizeof(Cell);
  uint64_t total = charged_bytes_;
  // Builders on other threads: add to the shared count a megabyte at a time.
  if (shared_bytes_) {
    total += shared_bytes_->load(std::memory_order_relaxed);
    if (charged_bytes_ >= (uint64_t{1} << 20)) {
      shared_bytes_->fetch_add(charged_bytes_, std::memory_order_relaxed);
      flushed_bytes_ += charged_bytes_;
      charged_bytes_ = 0;
    }
  }
  if (total > budget::max_bytes()) return AppError("Sheet is too large to load");
  // The sheet alone fits; beside what is held it may not (std::bad_alloc).
  counted_.add(cells * sizeof(Cell));
  return ok_status();
}

namespace {

AppError too_large(uint64_t height, uint64_t width) {
  return AppError("Sheet is too large to load (" + std::to_string(height) + " rows x " + std::to_string(width) +
                  " columns)");
}

}  // namespace

// The range's rows and columns themselves (the cells are charged as they come).
Status GridBuilder::check_range() const {
  if (min_row_ > max_row_) return ok_status();
  const uint64_t height = uint64_t{max_row_} - min_row_ + 1;
  const uint64_t width = uint64_t{max_col_} - min_col_ + 1;
  if (budget::stored_table_bytes(height, 0, width) <= budget::max_bytes()) return ok_status();
  return too_large(height, width);
}

void GridBuilder::append(GridBuilder&& later) {
  if (later.rows_.empty()) return;
  if (!later.in_order_ || (!rows_.empty() && later.rows_.front().row <= rows_.back().row)) in_order_ = false;
  charged_bytes_ += later.charged_bytes_;
  flushed_bytes_ += later.flushed_bytes_;
  counted_.take(later.counted_);
  min_row_ = std::min(min_row_, later.min_row_);
  max_row_ = std::max(max_row_, later.max_row_);
  min_col_ = std::min(min_col_, later.min_col_);
  max_col_ = std::max(max_col_, later.max_col_);
  for (const NullCell& n : later.nulls_) nulls_.push_back({n.part + rows_.size(), n.col});
  std::vector<NullCell>().swap(later.nulls_);
  if (rows_.empty()) {
    rows_ = std::move(later.rows_);
  } else {
    // insert grows the vector geometrically, so appending many builders stays linear
    rows_.insert(rows_.end(), std::make_move_iterator(later.rows_.begin()),
                 std::make_move_iterator(later.rows_.end()));
  }
  later.rows_.clear();
}

void GridBuilder::clear() {
  if (shared_bytes_) shared_bytes_->fetch_sub(flushed_bytes_, std::memory_order_relaxed);
  charged_bytes_ = flushed_bytes_ = 0;
  rows_.clear();
  counted_.clear();
  nulls_.clear();
  in_order_ = true;
  min_row_ = min_col_ = UINT32_MAX;
  max_row_ = max_col_ = 0;
}

// Makes room left of the row for `col` and as many cells again as the row
// holds, so a row written right to left moves each cell only a few times.
Status GridBuilder::grow_left(PendingRow& r, uint32_t col) {
  const uint32_t first = col - static_cast<uint32_t>(std::min<size_t>(r.cells.size(), col));
  const size_t shift = r.first_col - first;
  auto st = charge(shift);
  if (!st) return st;
  std::vector<Cell> cells(r.cells.size() + shift);
  std::move(r.cells.begin(), r.cells.end(), cells.begin() + static_cast<std::ptrdiff_t>(shift));
  r.cells = std::move(cells);
  r.first_col = first;
  return ok_status();
}

Status GridBuilder::add(uint32_t row, uint32_t col, Cell cell) {
  if (row < min_row_ || row > max_row_ || col < min_col_ || col > max_col_) {
    min_row_ = std::min(min_row_, row);
    max_row_ = std::max(max_row_, row);
    min_col_ = std::min(min_col_, col);
    max_col_ = std::max(max_col_, col);
    auto st = check_range();
    if (!st) return st;
  }
  if (rows_.empty() || rows_.back().row != row) {
    // A new row in reading order is likely laid out like the one before it:
    // as wide, and starting where it started when its first cell falls inside
    // that row's span (a row written right to left then never moves a cell).
    // A part arriving out of order gets no room around its cells.
    uint32_t first = col;
    size_t room = 0;
    if (!rows_.empty()) {
      const PendingRow& prev = rows_.back();
      if (row <= prev.row) {
        in_order_ = false;
      } else {
        const uint32_t prev_first = std::max(prev.first_col, min_col_);
        room = prev.first_col + prev.cells.size() - prev_first;
        if (prev_first < col && col - prev.first_col < prev.cells.size()) first = prev_first;
      }
    }
    auto st = charge(sizeof(PendingRow) / sizeof(Cell) + 1);
    if (!st) return st;
    rows_.push_back({row, first, {}});
    rows_.back().cells.reserve(room);
  } else if (col < rows_.back().first_col) {
    auto st = grow_left(rows_.back(), col);
    if (!st) return st;
  }
  PendingRow& r = rows_.back();
  size_t idx = col - r.first_col;
  if (idx >= r.cells.size()) {
    auto st = charge(idx + 1 - r.cells.size());
    if (!st) return st;
    r.cells.resize(idx + 1);
  }
  if (cell.is_null()) {
    auto st = charge(1);
    if (!st) return st;
    nulls_.push_back({rows_.size() - 1, col});
  }
  r.cells[idx] = std::move(cell);
  return ok_status();
}

// Orders the rows by number and folds the parts of each row into one, as if
// their cells had arrived in reading order: a later cell, an error value too,
// replaces an earlier one at its position; gaps replace nothing. A folded row
// spans from its leftmost to its rightmost part: the growth is charged to the
// budget.
Status GridBuilder::merge_rows() {
  std::vector<size_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rows_[a].row < rows_[b].row; });
  std::vector<PendingRow> merged;
  merged.reserve(rows_.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && rows_[order[j]].row == rows_[order[i]].row) ++j;
    if (j == i + 1) {
      merged.push_back(std::move(rows_[order[i]]));
      i = j;
      continue;
    }
    uint32_t first = UINT32_MAX;
    uint64_t last = 0, held = 0;
    for (size_t k = i; k < j; ++k) {
      const PendingRow& part = rows_[order[k]];
      first = std::min(first, part.first_col);
      last = std::max<uint64_t>(last, uint64_t{part.first_col} + part.cells.size());
      held += part.cells.size();
    }
    if (last - first > held) {
      auto st = charge(last - first - held);
      if (!st) return st;
    }
    std::vector<Cell> cells(last - first);
    for (size_t k = i; k < j; ++k) {
      const size_t p = order[k];
      PendingRow& part = rows_[p];
      // Error values the part still holds clear what earlier parts put there.
      auto n = std::lower_bound(nulls_.begin(), nulls_.end(), p,
                                [](const NullCell& x, size_t part_index) { return x.part < part_index; });
      for (; n != nulls_.end() && n->part == p; ++n)
        if (part.cells[n->col - part.first_col].is_null()) cells[n->col - first] = Cell::null();
      for (size_t c = 0; c < part.cells.size(); ++c)
        if (!part.cells[c].is_null()) cells[part.first_col - first + c] = std::move(part.cells[c]);
      std::vector<Cell>().swap(part.cells);
    }
    merged.push_back({rows_[order[i]].row, first, std::move(cells)});
    i = j;
  }
  rows_ = std::move(merged);
  return ok_status();
}

Result<SheetGrid> GridBuilder::finish() {
  SheetGrid grid;
  if (rows_.empty()) return grid;
  // Builders filled on other threads only saw their own part of the range.
  auto range = check_range();
  TAVLIN_RETURN_IF_ERROR(range);
  // In reading order every row number is new and larger; otherwise sort and fold.
  if (!in_order_) {
    auto st = merge_rows();
    TAVLIN_RETURN_IF_ERROR(st);
  }
  std::vector<NullCell>().swap(nulls_);

  const uint32_t min_col = min_col_;
  const uint64_t first_row = rows_.front().row;
  const uint64_t height = uint64_t{rows_.back().row} - first_row + 1;
  const uint64_t width = uint64_t{max_col_} - min_col + 1;
  // Each row stores its cells from the range's first column to its last
  // cell; rows without cells and the cells past a row's last cost nothing.
  auto stored_end = [&](const PendingRow& r) -> uint64_t {
    size_t n = r.cells.size();
    while (n > 0 && r.cells[n - 1].is_null()) --n;
    const uint64_t end = uint64_t{r.first_col} + n;
    return end > min_col ? end - min_col : 0;
  };
  uint64_t cells = 0;
  for (const PendingRow& r : rows_) cells += stored_end(r);
  if (budget::stored_table_bytes(height, cells, width) > budget::max_bytes()) return too_large(height, width);

  grid.counted.add(height * sizeof(Row));
  grid.first_row = static_cast<uint32_t>(first_row);
  grid.first_col = min_col;
  grid.width = static_cast<size_t>(width);
  grid.rows.reserve(height);
  for (auto& r : rows_) {
    grid.rows.resize(r.row - first_row);
    const size_t end = static_cast<size_t>(stored_end(r));
    if (r.first_col == min_col) {
      r.cells.resize(end);
      grid.rows.emplace_back(std::move(r.cells));
    } else {
      // Room left of the range (a row grown leftwards) holds no cell.
      std::vector<Cell> row(end);
      const size_t skip = r.first_col < min_col ? min_col - r.first_col : 0;
      for (size_t i = skip; r.first_col + i - min_col < end; ++i) row[r.first_col + i - min_col] = std::move(r.cells[i]);
      grid.rows.emplace_back(std::move(row));
    }
    std::vector<Cell>().swap(r.cells);
  }
  rows_.clear();
  grid.counted.take(counted_);
  return grid;
}

}  // namespace tavlin::workbook
