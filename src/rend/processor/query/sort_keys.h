#pragma once
// Per-cell keys of the ordering and the pivot key sort, computed once, and
// their comparison: compare_values(a's cell, the text of b's cell), with NaN
// placed after every number in both directions so that sorts stay
// deterministic.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "table/cell.h"

namespace tavlin::processor {

class SortKeys {
 public:
  void reserve(size_t n);
  void add(const Cell& c);
  size_t size() const { return text_.size(); }

  enum class Precedence { Before, After, Tie };
  // Whether key a goes before or after key b in the given direction.
  Precedence precedence(size_t a, size_t b, bool descending) const;

 private:
  // The number of the cell as the left side of compare_values (number cells,
  // trimmed texts) and of its text as the right side (untrimmed).
  CountedVector<double> left_, right_;
  CountedVector<uint8_t> flags_;  // 1: left reads, 2: right reads
  CountedVector<std::string_view> text_;
  std::deque<std::string, BigAllocator<std::string>> owned_;  // texts of cells that are not text cells
};

}  // namespace tavlin::processor
