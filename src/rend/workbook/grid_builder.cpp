#include "workbook/grid_builder.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "table/budget.h"

namespace tavlin::workbook {

Status GridBuilder::charge(uint64_t cells) {
  charged_bytes_ += cells * sizeof(Cell);
  uint64_t total = charged_bytes_;
  // Builders on other threads: add to the shared count a megabyte at a time.
  if (shared_bytes_) {
    total += shared_bytes_->load(std::memory_order_relaxed);
    if (charged_bytes_ >= (uint64_t{1} << 20)) {
      shared_bytes_->fetch_add(charged_bytes_, std::memory_order_relaxed);
      charged_bytes_ = 0;
    }
  }
  if (total > budget::max_bytes()) return AppError("Sheet is too large to load");
  return ok_status();
}

void GridBuilder::append(GridBuilder&& later) {
  if (later.rows_.empty()) return;
  if (!later.in_order_ || (!rows_.empty() && later.rows_.front().row <= rows_.back().row)) in_order_ = false;
  width_hint_ = std::max(width_hint_, later.width_hint_);
  charged_bytes_ += later.charged_bytes_;
  if (rows_.empty()) {
    rows_ = std::move(later.rows_);
  } else {
    // insert grows the vector geometrically, so appending many builders stays linear
    rows_.insert(rows_.end(), std::make_move_iterator(later.rows_.begin()),
                 std::make_move_iterator(later.rows_.end()));
  }
  later.rows_.clear();
}

Status GridBuilder::add(uint32_t row, uint32_t col, Cell cell) {
  if (rows_.empty() || rows_.back().row != row) {
    if (!rows_.empty()) {
      if (row < rows_.back().row) in_order_ = false;
      width_hint_ = std::max(width_hint_, rows_.back().cells.size());
    }
    auto st = charge(sizeof(PendingRow) / sizeof(Cell) + 1);
    if (!st) return st;
    rows_.push_back({row, col, {}});
    rows_.back().cells.reserve(std::min<size_t>(width_hint_, 16384));
  }
  PendingRow& r = rows_.back();
  if (col < r.first_col) {
    uint64_t extra = r.first_col - col;
    auto st = charge(extra);
    if (!st) return st;
    r.cells.insert(r.cells.begin(), extra, Cell());
    r.first_col = col;
  }
  size_t idx = col - r.first_col;
  if (idx >= r.cells.size()) {
    auto st = charge(idx + 1 - r.cells.size());
    if (!st) return st;
    r.cells.resize(idx + 1);
  }
  r.cells[idx] = std::move(cell);
  return ok_status();
}

// Sorts the rows by number and folds repeated rows into one (later cells win).
void GridBuilder::merge_rows() {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const PendingRow& a, const PendingRow& b) { return a.row < b.row; });
  std::vector<PendingRow> out;
  for (auto& r : rows_) {
    if (out.empty() || out.back().row != r.row) {
      out.push_back(std::move(r));
      continue;
    }
    PendingRow& m = out.back();
    uint32_t first = std::min(m.first_col, r.first_col);
    uint64_t last = std::max<uint64_t>(uint64_t{m.first_col} + m.cells.size(), uint64_t{r.first_col} + r.cells.size());
    std::vector<Cell> cells(last - first);
    for (size_t i = 0; i < m.cells.size(); ++i) cells[m.first_col - first + i] = std::move(m.cells[i]);
    // Positions the later row did not hold keep the earlier cells.
    for (size_t i = 0; i < r.cells.size(); ++i) {
      Cell& dst = cells[r.first_col - first + i];
      if (!r.cells[i].is_null() || dst.is_null()) dst = std::move(r.cells[i]);
    }
    m.first_col = first;
    m.cells = std::move(cells);
  }
  rows_ = std::move(out);
}

Result<SheetGrid> GridBuilder::finish() {
  SheetGrid grid;
  if (rows_.empty()) return grid;
  // In reading order every row number is new and larger; otherwise sort and fold.
  if (!in_order_) merge_rows();

  uint32_t min_col = UINT32_MAX;
  uint64_t end_col = 0;
  for (const auto& r : rows_) {
    min_col = std::min(min_col, r.first_col);
    end_col = std::max<uint64_t>(end_col, uint64_t{r.first_col} + r.cells.size());
  }
  uint64_t first_row = rows_.front().row;
  uint64_t height = uint64_t{rows_.back().row} - first_row + 1;
  uint64_t width = end_col - min_col;
  if (!budget::cells_fit(height, width + 2))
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
