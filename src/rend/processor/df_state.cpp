#include "processor/df_state.h"

#include <utility>

#include "base/budget.h"
#include "base/text.h"
#include "loader/load.h"

namespace tavlin::processor {

Table& SharedTable::edit_shared_by(size_t holders) {
  if (!table_)
    table_ = std::make_shared<Table>();
  else if (static_cast<size_t>(table_.use_count()) > holders)
    table_ = std::make_shared<Table>(table_->clone());
  return *table_;
}

DfState DfState::from_loaded_table(Table table) {
  DfState s;
  s.orig = SharedTable(std::move(table));
  s.base = s.orig;
  s.view = s.orig;
  return s;
}

bool DfState::fits_in_memory(uint64_t rows, uint64_t cols) { return budget::table_fits(rows, cols); }

Result<uint64_t> DfState::check_fits(uint64_t rows, uint64_t cols) {
  if (!fits_in_memory(rows, cols)) return AppError(std::string(kTooLarge));
  // Within the budget, so the product cannot overflow; 24 bytes a cell, as the budget counts one.
  return rows * kCopies * (cols + 2) * 24;
}

Table apply_header_row(const Table& orig, uint64_t n) {
  if (n == 0 || n > orig.row_count()) return orig.clone();
  const Row& header = orig.rows[n - 1];
  std::vector<std::string> names;
  names.reserve(header.size());
  for (size_t i = 0; i < header.size(); ++i) {
    std::string name = table::cell_as_str(header[i]);
    if (text::trim(name).empty()) name = "Unnamed" + std::to_string(i);
    names.push_back(std::move(name));
  }
  Table t;
  t.columns = table::deduplicate_names(names);
  t.rows.assign(orig.rows.begin() + static_cast<std::ptrdiff_t>(n), orig.rows.end());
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
