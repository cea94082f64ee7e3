#include "filters/sort.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/budget.h"
#include "base/index_sort.h"
#include "base/number_text.h"
#include "filters/cell_values.h"
#include "filters/outcome.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// Everything the comparison needs of one cell, computed once per row; the
// lower-cased text only when a comparison asks for it.
class ColumnSortKeys {
 public:
  ColumnSortKeys(const Table& t, size_t col) : t_(t), col_(col), keys_(t.rows.size()) {
    for_each_cell(t, col, [&](size_t i, const Cell& c) {
      Key& k = keys_[i];
      if (table::is_empty_cell(c)) {
        k.empty = true;
        return;
      }
      if (auto v = cell_number(c)) {
        k.has_num = k.has_ord = true;
        k.num = *v;
        k.ord = num::to_int64_saturating(*v);
      } else if (auto d = cell_as_date_ordinal(c)) {
        k.has_ord = true;
        k.ord = *d;
      }
    });
  }

  // Negative when row a goes first, positive when row b does, 0 when equal.
  int compare(uint32_t a, uint32_t b, bool ascending) {
    const Key& ka = keys_[a];
    const Key& kb = keys_[b];
    if (ka.empty || kb.empty) return int(ka.empty) - int(kb.empty);
    int r;
    if (ka.has_num && kb.has_num)
      r = ka.num < kb.num ? -1 : (kb.num < ka.num ? 1 : 0);  // NaN: equal
    else if (ka.has_ord && kb.has_ord)
      r = ka.ord < kb.ord ? -1 : (kb.ord < ka.ord ? 1 : 0);
    else
    {
      const std::string& ta = lowered(a);
      const int c = ta.compare(lowered(b));
      r = (c > 0) - (c < 0);
    }
    return ascending ? r : -r;
  }

 private:
  struct Key {
    bool empty = false, has_num = false, has_ord = false, has_text = false;
    double num = 0;
    int64_t ord = 0;
  };

  const std::string& lowered(uint32_t i) {
    if (text_.empty()) text_.resize(keys_.size());  // only columns with texts need it
    if (!keys_[i].has_text) {
      std::string buf;
      lower_into(table::cell_text_view(cell_at(t_.rows[i], col_), buf), text_[i]);
      keys_[i].has_text = true;
    }
    return text_[i];
  }

  const Table& t_;
  size_t col_;
  std::vector<Key> keys_;
  std::vector<std::string> text_;
};

}  // namespace

Table sort_column(Table&& table, std::string_view column, bool ascending) {
  Table t = std::move(table);
  auto col = t.col_idx(column);
  if (!col) return t;
  (void)t.convert_column(std::string(column));

  std::vector<uint32_t> order(t.rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  {
    ColumnSortKeys keys(t, *col);
    table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) { return keys.compare(a, b, ascending) < 0; });
  }
  std::vector<Row> rows;
  rows.reserve(t.rows.size());
  for (uint32_t i : order) rows.push_back(std::move(t.rows[i]));
  t.rows = std::move(rows);
  return t;
}

Table sort_column(const Table& table, std::string_view column, bool ascending) {
  if (!budget::fits_beside_held(table::cells_bytes(table))) throw std::bad_alloc();
  if (!table.col_idx(column)) return table.clone();
  return sort_column(table.clone(), column, ascending);
}

}  // namespace tavlin::filters
