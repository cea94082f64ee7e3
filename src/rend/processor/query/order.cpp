#include "processor/query/order.h"

#include "base/index_sort.h"
#include "processor/query/conditions.h"
#include "processor/query/entry_members.h"
#include "processor/query/grouping.h"
#include "processor/query/sort_keys.h"

namespace tavlin::processor {

Status apply_sql_order(Table& table, std::span<const JsonValue> entries) {
  if (entries.empty()) return ok_status();
  // Passes run from the last entry to the first, each a stable sort, so the
  // first entry decides and later ones break its ties.
  std::vector<size_t> cols;
  for (size_t i = entries.size(); i-- > 0;) {
    std::string_view name = entry_text_or(entries[i], "column", "");
    auto c = table.col_idx(name);
    if (!c) return AppError("Order column not found: " + std::string(name));
    cols.push_back(*c);
  }
  if (table.rows.size() < 2) return ok_status();
  if (auto f = check_row_limit(table)) return *f;

  const size_t n = table.rows.size();
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  for (size_t pass = 0; pass < cols.size(); ++pass) {
    bool desc = entry_text_or(entries[entries.size() - 1 - pass], "direction", "") == "DESC";
    SortKeys keys;
    keys.reserve(n);
    for (const Row& row : table.rows) keys.add(cell_at(row, cols[pass]));
    table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) {
      return keys.precedence(a, b, desc) == SortKeys::Precedence::Before;
    });
  }
  std::vector<Row> rows(n);
  for (size_t i = 0; i < n; ++i) rows[i] = std::move(table.rows[order[i]]);
  table.rows.swap(rows);
  return ok_status();
}

}  // namespace tavlin::processor
