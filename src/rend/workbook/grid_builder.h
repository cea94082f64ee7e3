#pragma once
// Collects a sheet's cells as a reader finds them and makes the used range
// (SheetGrid) at the end, each row holding its cells up to its last one. The
// cells held and the rows and columns of the used range are checked against
// the memory budget as they grow: a sheet whose cells do not fit is refused
// before any grid is made, while a few far-apart cells cost only themselves.
// Shared by the xlsx, xls and xlsb readers.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "base/budget.h"
#include "workbook/workbook.h"

namespace tavlin::workbook {

class GridBuilder {
 public:
  // Builders that fill parts of one sheet on several threads share one byte
  // count, so the budget holds for their sum.
  explicit GridBuilder(std::atomic<uint64_t>* shared_bytes = nullptr) : shared_bytes_(shared_bytes) {}
  GridBuilder(GridBuilder&&) = default;
  GridBuilder& operator=(GridBuilder&&) = default;

  // Adds the cell at 0-based (row, col). Call it only for cells that hold a
  // value (an error value counts: it is in the used range as a null cell).
  // Rows and columns normally come in order; any order works, and a later cell
  // at the same position replaces the earlier one (a later error value too).
  // A row written right to left costs what it would left to right. Fails when
  // the cells held so far, or the used rectangle they span, exceed the memory
  // budget.
  Status add(uint32_t row, uint32_t col, Cell cell);
  // Counts memory the cells hold beyond themselves (text of their own).
  Status charge_bytes(uint64_t bytes) { return charge((bytes + sizeof(Cell) - 1) / sizeof(Cell)); }
  // The used range; "Sheet is too large to load ..." when its rows and the
  // cells they store exceed the budget (checked before the grid is made).
  Result<SheetGrid> finish();
  // Takes over all cells of `later` (cells read after this builder's), as if
  // they had been added here. Both must share the byte count, or neither.
  void append(GridBuilder&& later);
  // Drops every cell and gives back what they counted against the budget.
  void clear();

 private:
  // One row, or one part of a row when its cells arrive apart (its number
  // again after other rows, or in another piece of the sheet).
  struct PendingRow {
    uint32_t row;
    uint32_t first_col;       // column of cells[0]; nulls ahead of the row's own first cell are room
    std::vector<Cell> cells;  // columns first_col .. first_col + size - 1
  };
  // An error value, which is null in the grid: unlike a gap it replaces an
  // earlier part's cell when the parts of a row are folded.
  struct NullCell {
    uint64_t part;  // index in rows_ in reading order
    uint32_t col;
  };
  Status charge(uint64_t cells);
  Status grow_left(PendingRow& r, uint32_t col);
  Status merge_rows();
  Status check_range() const;

  std::vector<PendingRow> rows_;
  std::vector<NullCell> nulls_;  // in reading order
  bool in_order_ = true;
  uint64_t charged_bytes_ = 0;  // own count, or the part not yet added to the shared one
  uint64_t flushed_bytes_ = 0;  // the part already added to the shared count
  std::atomic<uint64_t>* shared_bytes_ = nullptr;
  budget::Held counted_;  // the cells held, in the memory budget's count
  // Bounds of every cell added so far (empty while min_row_ > max_row_).
  uint32_t min_row_ = UINT32_MAX, max_row_ = 0, min_col_ = UINT32_MAX, max_col_ = 0;
};

}  // namespace tavlin::workbook
