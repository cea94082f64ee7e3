/*
 * Moves the state between tables: a load puts one shared table in orig, base and view, a header
 * change rebuilds base from orig, and a selection rebuilds the view from base. New tables are
 * built before a field is assigned, so a refused allocation leaves the state as it was. Sharing is
 * decided by the holder count.
 */
#include "processor/df_state.h"

#include <utility>
#include <vector>

#include "base/text.h"
#include "loader/load.h"

namespace tavlin::processor {

std::shared_ptr<Table> SharedTable::writable(size_t holders) const {
  if (!held_) return std::make_shared<Table>();
  // After a load three fields hold one table, so a count of 3 against 1 holder clones it.
  if (static_cast<size_t>(held_.use_count()) > holders) return std::make_shared<Table>(held_->clone());
  return held_;
}

DfState DfState::from_loaded_table(Table table) {
  DfState s;
  s.orig = SharedTable(std::move(table));
  s.base = s.orig;
  s.view = s.orig;
  return s;
}

Table apply_header_row(const Table& orig, uint64_t n) {
  if (n == 0 || n > orig.row_count()) return orig.clone();
  const RowRef header = orig.row(n - 1);
  std::vector<std::string> names;
  names.reserve(orig.col_count());
  for (size_t i = 0; i < orig.col_count(); ++i) {
    std::string name = table::cell_as_str(header[i]);
    if (text::trim(name).empty()) name = "Unnamed" + std::to_string(i);
    names.push_back(std::move(name));
  }
  // Row n sits at index n - 1, so n = 3 names the columns from index 2 and keeps the rows from
  // index 3.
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
  SharedTable new_view(base->select_cols(names));
  selected_columns = std::move(names);
  filtered = new_view;
  view = std::move(new_view);
}

}  // namespace tavlin::processor
