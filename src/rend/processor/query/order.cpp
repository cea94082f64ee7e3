#include "processor/query/order.h"

#include <algorithm>

#include "base/big_alloc.h"
#include "base/index_sort.h"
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
  if (table.row_count() < 2) return ok_status();
  if (auto f = check_row_limit(table)) return *f;

  const size_t n = table.row_count();
  CountedVector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  for (size_t pass = 0; pass < cols.size(); ++pass) {
    bool desc = entry_text_or(entries[entries.size() - 1 - pass], "direction", "") == "DESC";
    const Column& col = table.column(cols[pass]);
    // A coded column not much shorter than its dictionary has the keys of
    // its codes computed once; rows compare by the keys of their codes.
    if (col.coded() && col.dictionary().size() <= n) {
      std::span<const Cell> dict = col.dictionary();
      std::span<const uint32_t> codes = col.codes();
      SortKeys keys;
      keys.reserve(dict.size());
      for (const Cell& c : dict) keys.add(c);
      CountedVector<uint32_t> row_code(n, 0);  // code 0: null
      std::copy_n(codes.begin(), std::min(codes.size(), n), row_code.begin());
      table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) {
        return keys.precedence(row_code[a], row_code[b], desc) == SortKeys::Precedence::Before;
      });
      continue;
    }
    SortKeys keys;
    keys.reserve(n);
    for (size_t r = 0; r < n; ++r) keys.add(col[r]);
    table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) {
      return keys.precedence(a, b, desc) == SortKeys::Precedence::Before;
    });
  }
  table.permute(order);
  return ok_status();
}

}  // namespace tavlin::processor
