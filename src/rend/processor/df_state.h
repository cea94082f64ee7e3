#pragma once
// DfState: everything the processor keeps about the loaded file between
// requests. Every table field owns its own complete copy.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "table/table.h"

namespace tavlin::processor {

struct DfState {
  Table orig;  // as loaded; never changed
  Table base;  // orig after the header row, plus added columns
  Table view;  // the table shown
  std::vector<std::string> selected_columns;
  std::optional<Table> filtered;
  std::optional<Table> grouped;
  // Column name -> forced dtype text ("float64", "datetime64[ns]", "object").
  std::map<std::string, std::string> type_overrides;
  uint64_t header_row = 0;

  // The state of a freshly loaded table: orig and base are copies, the view
  // is the table itself.
  static DfState from_loaded_table(Table table);

  // Whether the copies a state may hold of a table this size (orig, base,
  // view and both results) fit the memory budget. A load checks it first, so
  // a large file fails with kTooLarge instead of exhausting memory later.
  static bool fits_in_memory(uint64_t rows, uint64_t cols);
  static constexpr std::string_view kTooLarge = "File is too large to load";
  static constexpr uint64_t kCopies = 5;
  // The same check for a reader that asks before building the table: the
  // bytes the copies' cells take, or kTooLarge.
  static Result<uint64_t> check_fits(uint64_t rows, uint64_t cols);

  // Row n (from 1) of orig becomes the header; 0 or a number past the last
  // row restores orig's own header. Clears the selection, the forced types
  // and both results.
  void set_header_row(uint64_t n);

  // The view and the filtered result become the named base columns in the
  // given order. Every name must be a column of base.
  void apply_sel_cols(std::vector<std::string> names);
};

// The table of a header row change: row n (from 1) of `orig` gives the names.
Table apply_header_row(const Table& orig, uint64_t n);

}  // namespace tavlin::processor
