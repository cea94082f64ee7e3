#include "filters/sort.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "base/big_alloc.h"
#include "base/index_sort.h"
#include "base/number_text.h"
#include "filters/cell_values.h"
#include "filters/outcome.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// Everything the comparison needs of one value, computed once per row (once
// per used code of a coded column); the lower-cased text only when a
// comparison asks for it.
class ColumnSortKeys {
 public:
  ColumnSortKeys(const Table& t, size_t col) : col_(t.column(col)), rows_(t.row_count()) {
    const size_t stored = std::min(col_.stored(), rows_);
    if (per_code(col_)) {
      codes_ = col_.codes().first(stored);
      keys_.resize(col_.dictionary().size());
      CountedVector<uint8_t> done(keys_.size());
      for (uint32_t code : codes_) {
        if (done[code]) continue;
        done[code] = 1;
        keys_[code] = key_of(col_.dictionary()[code]);
      }
      keys_[0] = key_of(Column::null_cell());  // rows past the stored end
    } else {
      by_row_ = true;
      keys_.resize(rows_);
      for (size_t i = 0; i < stored; ++i) keys_[i] = key_of(col_[i]);
      if (stored < rows_) {
        const Key k = key_of(Column::null_cell());
        std::fill(keys_.begin() + static_cast<std::ptrdiff_t>(stored), keys_.end(), k);
      }
    }
  }

  // Negative when row a goes first, positive when row b does, 0 when equal.
  int compare(uint32_t a, uint32_t b, bool ascending) {
    const uint32_t ia = id(a), ib = id(b);
    const Key& ka = keys_[ia];
    const Key& kb = keys_[ib];
    if (ka.empty || kb.empty) return int(ka.empty) - int(kb.empty);
    int r;
    if (ka.has_num && kb.has_num)
      r = ka.num < kb.num ? -1 : (kb.num < ka.num ? 1 : 0);  // NaN: equal
    else if (ka.has_ord && kb.has_ord)
      r = ka.ord < kb.ord ? -1 : (kb.ord < ka.ord ? 1 : 0);
    else
    {
      const Text& ta = lowered(ia, a);
      const int c = ta.compare(lowered(ib, b));
      r = (c > 0) - (c < 0);
    }
    return ascending ? r : -r;
  }

 private:
  // The lower-cased texts are as many and as long as the column's.
  using Text = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;

  struct Key {
    bool empty = false, has_num = false, has_ord = false, has_text = false;
    double num = 0;
    int64_t ord = 0;
  };

  static Key key_of(const Cell& c) {
    Key k;
    if (table::is_empty_cell(c)) {
      k.empty = true;
    } else if (auto v = cell_number(c)) {
      k.has_num = k.has_ord = true;
      k.num = *v;
      k.ord = num::to_int64_saturating(*v);
    } else if (auto d = cell_as_date_ordinal(c)) {
      k.has_ord = true;
      k.ord = *d;
    }
    return k;
  }

  // Where row r's key is: the row itself, or its code.
  uint32_t id(uint32_t r) const {
    if (by_row_) return r;
    return r < codes_.size() ? codes_[r] : 0;
  }

  const Text& lowered(uint32_t id, uint32_t row) {
    if (text_.empty()) text_.resize(keys_.size());  // only columns with texts need it
    if (!keys_[id].has_text) {
      std::string buf;
      lower_into(table::cell_text_view(col_[row], buf), low_);
      text_[id].assign(low_.data(), low_.size());
      keys_[id].has_text = true;
    }
    return text_[id];
  }

  const Column& col_;
  size_t rows_;
  bool by_row_ = false;
  std::span<const uint32_t> codes_;
  CountedVector<Key> keys_;
  CountedVector<Text> text_;
  std::string low_;
};

}  // namespace

Table sort_column(Table&& table, std::string_view column, bool ascending) {
  Table t = std::move(table);
  auto col = t.col_idx(column);
  if (!col) return t;
  (void)t.convert_column(std::string(column));

  CountedVector<uint32_t> order(t.row_count());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  {
    ColumnSortKeys keys(t, *col);
    table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) { return keys.compare(a, b, ascending) < 0; });
  }
  t.permute(order);
  return t;
}

Table sort_column(const Table& table, std::string_view column, bool ascending) {
  // The copy, then one column at a time put in order.
  if (!table.col_idx(column)) return table.clone();
  return sort_column(table.clone(), column, ascending);
}

}  // namespace tavlin::filters
