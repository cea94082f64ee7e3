#pragma once
// DfState: everything the processor keeps about the loaded file between
// requests. Its tables are shared: a state field that did not change holds the
// same table as the field it came from, and a change copies it first.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/table.h"

namespace tavlin::processor {

// A table held by one or more state fields. Reading goes through const access;
// a change is made on a table of the field's own, copied first when another
// field still holds it, so it never shows in a field it was not made to.
// Empty (no table) only where a field is optional. A table's memory is counted
// against the budget where it is allocated, so a copy that does not fit
// throws std::bad_alloc and leaves the field as it was.
class SharedTable {
 public:
  SharedTable() = default;
  SharedTable(Table t) : held_(std::make_shared<Table>(std::move(t))) {}  // NOLINT: a table is a shared table

  const Table& operator*() const { return *held_; }
  const Table* operator->() const { return held_.get(); }
  operator const Table&() const { return *held_; }  // NOLINT: read anywhere a table is read

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  void reset() { held_.reset(); }

  // The table to change, copied first when it is shared. The field holds the
  // copy from then on, also when the change fails.
  Table& edit() {
    adopt(writable(1));
    return *held_;
  }
  // Runs f(Table&) on the table to change and puts it in place only once f
  // returns: when f throws (a refused allocation), the field still holds the
  // table it held, shared as before, and the copy is dropped. f must change
  // nothing when it throws, since an unshared table is changed in place.
  template <class F>
  void change(F&& f) {
    std::shared_ptr<Table> t = writable(1);
    std::forward<F>(f)(*t);
    adopt(std::move(t));
  }
  // The table a change is to be made on, not yet in this field: the held one
  // when no more than `holders` fields (this one among them) hold it, else a
  // copy. adopt() puts it in place.
  std::shared_ptr<Table> writable(size_t holders) const;
  void adopt(std::shared_ptr<Table> t) noexcept { held_ = std::move(t); }
  // Whether both hold the very same table.
  bool same_as(const SharedTable& o) const { return held_ == o.held_; }

 private:
  std::shared_ptr<Table> held_;
};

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
