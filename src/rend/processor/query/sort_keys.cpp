/*
 * Turns cells into parallel arrays of numbers and texts, so that a sort can compare them by index
 * without parsing again. Indexes follow the order of the add() calls. precedence() compares
 * numbers when both sides read as one, else the text bytes.
 */
#include "processor/query/sort_keys.h"

#include <cmath>

#include "base/number_text.h"
#include "filters/cell_values.h"
#include "processor/query/value_compare.h"
#include "table/table.h"

namespace tavlin::processor {

void SortKeys::reserve(size_t n) {
  left_.reserve(n);
  right_.reserve(n);
  flags_.reserve(n);
  text_.reserve(n);
}

void SortKeys::add(const Cell& c) {
  std::string_view text;
  if (c.is_string()) {
    text = c.str();
  } else {
    // A deque keeps earlier strings in place as it grows, so views already held in text_ stay
    // valid.
    owned_.push_back(table::cell_as_str(c));
    text = owned_.back();
  }
  uint8_t flags = 0;
  double left = 0, right = 0;
  if (auto v = filters::cell_number(c)) {
    left = *v;
    flags |= 1;
  }
  if (c.is_number()) {
    right = left;  // a number cell's text reads back as its own value
    flags |= 2;
  } else if (c.is_string()) {
    if (auto v = num::parse_numeric(text)) {
      right = *v;
      flags |= 2;
    }
  }
  left_.push_back(left);
  right_.push_back(right);
  flags_.push_back(flags);
  text_.push_back(text);
}

SortKeys::Precedence SortKeys::precedence(size_t a, size_t b, bool descending) const {
  Ordering o;
  if ((flags_[a] & 1) && (flags_[b] & 2)) {
    double x = left_[a], y = right_[b];
    bool xn = std::isnan(x), yn = std::isnan(y);
    // Settled before `descending` is applied, so reversing the sort does not bring NaN to the
    // front.
    if (xn || yn) {
      if (xn && yn) return Precedence::Tie;
      return xn ? Precedence::After : Precedence::Before;
    }
    o = compare_numbers(x, y);
  } else {
    o = compare_bytes(text_[a], text_[b]);
  }
  if (o == Ordering::Equal) return Precedence::Tie;
  bool less = o == Ordering::Less;
  // 3 against 5 is less: Before when ascending, After when descending.
  return less != descending ? Precedence::Before : Precedence::After;
}

}  // namespace tavlin::processor
