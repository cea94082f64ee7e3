#include "processor/df_state.h"

#include <utility>

#include "base/budget.h"
#include "base/text.h"
#include "loader/load.h"

namespace tavlin::processor {

DfState DfState::from_loaded_table(Table table) {
  DfState s;
  s.orig = table.clone();
  s.base = table.clone();
  s.view = std::move(table);
  return s;
}

bool DfState::fits_in_memory(uint64_t rows, uint64_t cols) {
  uint64_t all_rows = 0, width = 0;
  // Each row also holds a vector header, about two cells' worth.
  return !__builtin_mul_overflow(rows, kCopies, &all_rows) && !__builtin_add_overflow(cols, 2, &width) &&
         budget::cells_fit(all_rows, width);
}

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
  Table new_view = apply_header_row(orig, n);
  Table new_base = new_view.clone();
  header_row = n;
  base = std::move(new_base);
  view = std::move(new_view);
  selected_columns.clear();
  type_overrides.clear();
  filtered.reset();
  grouped.reset();
}

void DfState::apply_sel_cols(std::vector<std::string> names) {
  Table new_view = base.select_cols(names);
  Table new_filtered = new_view.clone();
  selected_columns = std::move(names);
  view = std::move(new_view);
  filtered = std::move(new_filtered);
}

}  // namespace tavlin::processor
