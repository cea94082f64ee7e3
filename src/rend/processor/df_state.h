#pragma once
// DfState: everything the processor keeps about the loaded file between
// requests. Its tables are shared: a state field that did not change holds the
// same table as the field it came from, and a change copies it first.
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/budget.h"
#include "table/table.h"

namespace tavlin::processor {

// Thrown when a copy of a table would not fit beside what is already held;
// the request fails as out of memory before anything changed.
struct OutOfBudget : std::bad_alloc {
  const char* what() const noexcept override { return "copy does not fit the memory budget"; }
};

// A table held by one or more state fields. Reading goes through const access;
// edit() gives a table of its own first when another field still holds it, so
// a change never shows in a field it was not made to. Empty (no table) only
// where a field is optional. While held, the table counts against the memory
// budget at the size of its columns (plus `extra_bytes`, the texts of a
// loaded table).
class SharedTable {
 public:
  SharedTable() = default;
  SharedTable(Table t, uint64_t extra_bytes = 0);  // NOLINT: a table is a shared table

  const Table& operator*() const { return held_->table; }
  const Table* operator->() const { return &held_->table; }
  operator const Table&() const { return held_->table; }  // NOLINT: read anywhere a table is read

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  void reset() { held_.reset(); }

  // The table to change, copied first when it is shared.
  Table& edit() { return edit_shared_by(1); }
  // The same when `holders` fields (this one among them) hold it and will all
  // take the change: copied only when something else holds it too. The copy
  // is checked against the budget first (OutOfBudget).
  Table& edit_shared_by(size_t holders);
  // Whether both hold the very same table.
  bool same_as(const SharedTable& o) const { return held_ == o.held_; }

 private:
  struct Held {
    Table table;
    budget::Hold hold;
  };
  std::shared_ptr<Held> held_;
};

// Throws OutOfBudget unless a copy of `t` with `cols` columns (the rows of its
// columns; dictionaries and texts are shared with `t`) fits beside what is held.
void check_copy(const Table& t, size_t cols);
inline void check_copy(const Table& t) { check_copy(t, t.col_count()); }
// `t` with only the columns `names`, once check_copy allows it.
Table checked_select(const Table& t, const std::vector<std::string>& names);

struct DfState {
  SharedTable orig{Table{}};  // as loaded; never changed
  SharedTable base{Table{}};  // orig after the header row, plus added columns
  SharedTable view{Table{}};  // the table shown
  std::vector<std::string> selected_columns;
  SharedTable filtered;  // empty until a filter set or a selection is applied
  SharedTable grouped;   // empty until a query result exists
  // Column name -> forced dtype text ("float64", "datetime64[ns]", "object").
  std::map<std::string, std::string> type_overrides;
  uint64_t header_row = 0;

  // The state of a freshly loaded table: orig, base and the view are one table.
  static DfState from_loaded_table(Table table);
  // The same, or kTooLarge when the table with its texts does not fit the
  // memory budget beside what is held (the state it replaces among that).
  static Result<DfState> load(Table table);

  // Whether a table this size fits the memory budget beside what is held.
  // Copies are counted when they are made, so a load needs room for one. A
  // reader asks first, so a large file fails with kTooLarge instead of
  // exhausting memory later.
  static bool fits_in_memory(uint64_t rows, uint64_t cols);
  static constexpr std::string_view kTooLarge = "File is too large to load";
  // The same check for a reader that asks before building the table: the
  // bytes the table's cells take, or kTooLarge.
  static Result<uint64_t> check_fits(uint64_t rows, uint64_t cols);

  // Row n (from 1) of orig becomes the header; 0 or a number past the last
  // row restores orig's own header. Clears the selection, the forced types
  // and both results.
  void set_header_row(uint64_t n);

  // The view and the filtered result become the named base columns in the
  // given order. Every name must be a column of base.
  void apply_sel_cols(std::vector<std::string> names);

 private:
  // orig, base and the view as one table whose long texts take `texts` bytes.
  static DfState holding(Table table, uint64_t texts);
};

// The table of a header row change: row n (from 1) of `orig` gives the names.
Table apply_header_row(const Table& orig, uint64_t n);

}  // namespace tavlin::processor
