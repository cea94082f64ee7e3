#pragma once
// The comparison of a cell with a text (shared by the conditions, the having
// step, the ordering and the pivot key sort), four-decimal rounding and sums.
#include <optional>
#include <string_view>

#include "table/cell.h"

namespace tavlin::processor {

enum class Ordering { Less, Equal, Greater, Unordered };

Ordering compare_numbers(double a, double b);
Ordering compare_bytes(std::string_view a, std::string_view b);

// Compares the cell with `text`: as numbers when both read, else by the bytes
// of the cell text. The text is used exactly as given.
Ordering compare_values(const Cell& cell, std::string_view text);
// The same with the text's number already read (num::parse_numeric(text)).
Ordering compare_values(const Cell& cell, std::string_view text, const std::optional<double>& text_num);

// Four-decimal rounding of a query result: x * 10000 rounded half away from
// zero, divided by 10000. NaN and infinities give null.
double round4(double x);
Cell round4_cell(double x);

// Sum of numbers in order, starting from negative zero (an empty sum is -0).
class NumberSum {
 public:
  void add(double x) { s_ += x; }
  double value() const { return s_; }

 private:
  double s_ = -0.0;
};

}  // namespace tavlin::processor
