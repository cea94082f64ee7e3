/*
 * Decides row by row, from the cells of one column, whether a row passes a comparison, survives a
 * duplicate pass, or stays for being empty or not. Comparisons give a mask outcome, or an
 * unchanged one when the reference is unusable; the duplicate and empty-cell rules give the rows
 * to keep. The duplicate rule first maps rows to group numbers through the text keys of KeyMaker,
 * then sets its flags from those numbers alone.
 */
#include "filters/compare_filters.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/big_alloc.h"
#include "base/number_text.h"
#include "base/text.h"
#include "filters/cell_values.h"

namespace tavlin::filters {

namespace {

template <class T>
bool compare(T a, T b, CompareOp op) {
  switch (op) {
    case CompareOp::Eq: return a == b;
    case CompareOp::Ne: return a != b;  // NaN: true
    case CompareOp::Lt: return a < b;
    case CompareOp::Le: return a <= b;
    case CompareOp::Gt: return a > b;
    case CompareOp::Ge: return a >= b;
  }
  return false;
}

// Keys of the duplicate filters: the cell text. String cells are viewed in
// place; other cells' texts are kept in `store` while the pass runs.
class KeyMaker {
 public:
  // The view may point into buf_, which the next call for a non-string cell can overwrite. A null
  // cell gives the empty key, so it shares a group with empty strings.
  std::string_view key(const Cell& c) {
    if (c.is_string()) return c.str();
    if (c.is_null()) return {};
    buf_.clear();
    table::append_cell_text(buf_, c);
    return buf_;
  }
  // A key that must outlive the next call.
  std::string_view keep(std::string_view k) {
    if (k.data() != buf_.data()) return k;
    // A deque does not move its elements when it grows at the end, so views of the stored strings
    // stay valid as map keys.
    return store_.emplace_back(k);
  }

 private:
  std::string buf_;
  std::deque<std::string, BigAllocator<std::string>> store_;
};

}  // namespace

// Reads the first term alone, as a number before it is tried as a date. A cell that yields no
// value satisfies Ne and no other operator.
FilterOutcome comparison_rule(const Table& t, size_t col, const Terms& terms, CompareOp op) {
  if (terms.empty()) return FilterOutcome::unchanged();
  std::string_view ref = text::trim(terms.front());
  if (auto number = num::parse_numeric(ref)) {
    const double r = *number;
    return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
      auto v = cell_number(c);
      return v ? compare(*v, r, op) : op == CompareOp::Ne;
    }));
  }
  if (auto day = date_text_ordinal(ref)) {
    const int64_t r = *day;
    // Number cells take part as day numbers: against 1970-01-01, a cell of 719163.9 is cut to
    // 719163 and passes Eq.
    return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
      auto v = cell_as_date_ordinal(c);
      return v ? compare(*v, r, op) : op == CompareOp::Ne;
    }));
  }
  return FilterOutcome::unchanged();
}

FilterOutcome duplicates_rule(const Table& t, size_t col, bool all_copies) {
  // Each row's key group: rows with the same cell text share one. A coded
  // column finds the group of each used code once.
  const size_t n = t.row_count();
  KeyMaker keys;
  std::unordered_map<std::string_view, uint32_t, std::hash<std::string_view>, std::equal_to<std::string_view>,
                     BigAllocator<std::pair<const std::string_view, uint32_t>>>
      groups;
  CountedVector<uint32_t> count_of;
  auto group_of = [&](const Cell& c) -> uint32_t {
    std::string_view k = keys.key(c);
    auto it = groups.find(k);
    if (it == groups.end()) {
      // The new group's number is the current size of count_of, so the push below must follow to
      // keep one counter per group.
      it = groups.emplace(keys.keep(k), static_cast<uint32_t>(count_of.size())).first;
      count_of.push_back(0);
    }
    return it->second;
  };
  CountedVector<uint32_t> slot(n);
  const Column& column = t.column(col);
  if (per_code(column)) {
    const auto dict = column.dictionary();
    const auto codes = column.codes();
    CountedVector<uint32_t> code_group(dict.size(), UINT32_MAX);
    const size_t stored = std::min(column.stored(), n);
    for (size_t i = 0; i < stored; ++i) {
      uint32_t& g = code_group[codes[i]];
      if (g == UINT32_MAX) g = group_of(dict[codes[i]]);
      slot[i] = g;
    }
    if (stored < n) {
      const uint32_t g = group_of(Column::null_cell());
      std::fill(slot.begin() + static_cast<std::ptrdiff_t>(stored), slot.end(), g);
    }
  } else {
    groups.reserve(n);
    for_each_cell(t, col, [&](size_t i, const Cell& c) { slot[i] = group_of(c); });
  }
  RowMask keep(n);
  // For the texts a, b, a this branch flags 1, 1, 0; the counting loops below flag 0, 1, 0.
  if (!all_copies) {
    CountedVector<uint8_t> seen(count_of.size());
    for (size_t i = 0; i < n; ++i) {
      if (seen[slot[i]]) continue;
      seen[slot[i]] = 1;
      keep[i] = 1;
    }
    return FilterOutcome::keep(std::move(keep));
  }
  for (size_t i = 0; i < n; ++i) ++count_of[slot[i]];
  for (size_t i = 0; i < n; ++i) keep[i] = count_of[slot[i]] == 1 ? 1 : 0;
  return FilterOutcome::keep(std::move(keep));
}

FilterOutcome empties_rule(const Table& t, size_t col, bool keep_empty) {
  return FilterOutcome::keep(
      mask_of(t, col, [&](const Cell& c) { return table::is_empty_cell(c) == keep_empty; }));
}

}  // namespace tavlin::filters
