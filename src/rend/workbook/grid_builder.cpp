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
  return ok_status();
}

Status GridBuilder::check_range() const {
  if (min_row_ > max_row_) return ok_status();
  const uint64_t height = uint64_t{max_row_} - min_row_ + 1;
  const uint64_t width = uint64_t{max_col_} - min_col_ + 1;
  if (budget::table_fits(height, width)) return ok_status();
  return AppError("Sheet is too large to load (" + std::to_string(height) + " rows x " + std::to_string(width) +
                  " columns)");
}

void GridBuilder::append(GridBuilder&& later) {
  if (later.rows_.empty()) return;
  if (!later.in_order_ || (!rows_.empty() && later.rows_.front().row <= rows_.back().row)) in_order_ = false;
  charged_bytes_ += later.charged_bytes_;
  flushed_bytes_ += later.flushed_bytes_;
  min_row_ = std::min(min_row_, later.min_row_);
  max_row_ = std::max(max_row_, later.max_row_);
  min_col_ = std::min(min_col_, later.min_col_);
  max_col_ = std::max(max_col_, later.max_col_);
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
  in_order_ = true;
  min_row_ = min_col_ = UINT32_MAX;
  max_row_ = max_col_ = 0;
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
  // A column left of the row's first starts a new part of the row (folded in
  // at the end), so a row written right to left never shifts its cells.
  if (rows_.empty() || rows_.back().row != row || col < rows_.back().first_col) {
    // A new row in reading order is likely as wide as the one before it; a
    // part arriving out of order gets no room ahead of its cells.
    size_t room = 0;
    if (!rows_.empty()) {
      if (row <= rows_.back().row) in_order_ = false;
      else room = rows_.back().cells.size();
    }
    auto st = charge(sizeof(PendingRow) / sizeof(Cell) + 1);
    if (!st) return st;
    rows_.push_back({row, col, {}});
    rows_.back().cells.reserve(room);
  }
  PendingRow& r = rows_.back();
  size_t idx = col - r.first_col;
  if (idx >= r.cells.size()) {
    auto st = charge(idx + 1 - r.cells.size());
    if (!st) return st;
    r.cells.resize(idx + 1);
  }
  r.cells[idx] = std::move(cell);
  return ok_status();
}

// Sorts the rows by number and folds the parts of each row into one (later
// cells win), in place. A folded row spans from its leftmost to its rightmost
// cell: the growth is charged to the budget.
Status GridBuilder::merge_rows() {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const PendingRow& a, const PendingRow& b) { return a.row < b.row; });
  size_t kept = 0;
  for (size_t i = 0; i < rows_.size();) {
    size_t j = i + 1;
    while (j < rows_.size() && rows_[j].row == rows_[i].row) ++j;
    if (j > i + 1) {
      uint32_t first = UINT32_MAX;
      uint64_t last = 0, held = 0;
      for (size_t k = i; k < j; ++k) {
        first = std::min(first, rows_[k].first_col);
        last = std::max<uint64_t>(last, uint64_t{rows_[k].first_col} + rows_[k].cells.size());
        held += rows_[k].cells.size();
      }
      if (last - first > held) {
        auto st = charge(last - first - held);
        if (!st) return st;
      }
      std::vector<Cell> cells(last - first);
      for (size_t k = i; k < j; ++k) {
        PendingRow& part = rows_[k];
        // Positions a later part did not hold keep the earlier cells.
        for (size_t c = 0; c < part.cells.size(); ++c) {
          Cell& dst = cells[part.first_col - first + c];
          if (!part.cells[c].is_null() || dst.is_null()) dst = std::move(part.cells[c]);
        }
        std::vector<Cell>().swap(part.cells);
      }
      rows_[i].first_col = first;
      rows_[i].cells = std::move(cells);
    }
    if (kept != i) rows_[kept] = std::move(rows_[i]);
    ++kept;
    i = j;
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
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

  uint32_t min_col = UINT32_MAX;
  uint64_t end_col = 0;
  for (const auto& r : rows_) {
    min_col = std::min(min_col, r.first_col);
    end_col = std::max<uint64_t>(end_col, uint64_t{r.first_col} + r.cells.size());
  }
  uint64_t first_row = rows_.front().row;
  uint64_t height = uint64_t{rows_.back().row} - first_row + 1;
  uint64_t width = end_col - min_col;
  if (!budget::table_fits(height, width))
    return AppError("Sheet is too large to load (" + std::to_string(height) + " rows x " + std::to_string(width) +
                    " columns)");

  grid.first_row = static_cast<uint32_t>(first_row);
  grid.first_col = min_col;
  grid.width = static_cast<size_t>(width);
  grid.rows.reserve(height);
  for (auto& r : rows_) {
    while (grid.rows.size() < r.row - first_row) grid.rows.emplace_back(grid.width);
    if (r.first_col == min_col && r.cells.size() == grid.width) {
      grid.rows.push_back(std::move(r.cells));
    } else {
      Row row(grid.width);
      for (size_t i = 0; i < r.cells.size(); ++i) row[r.first_col - min_col + i] = std::move(r.cells[i]);
      grid.rows.push_back(std::move(row));
    }
    std::vector<Cell>().swap(r.cells);
  }
  rows_.clear();
  return grid;
}

}  // namespace tavlin::workbook
