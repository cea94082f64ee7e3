#pragma once
// Values the comparison filters and the sort read from a cell: its number, and
// its day number (1 January of year 1 is day 1).
#include <cstdint>
#include <optional>
#include <string_view>

#include "table/cell.h"

namespace tavlin::filters {

// Day number of 1970-01-01.
constexpr int64_t kUnixEpochOrdinal = 719163;

// A number cell's value as a float, or the value of a string cell whose trimmed
// text is numeric; nothing for any other cell.
std::optional<double> cell_number(const Cell& c);

// Day number of a date text (the caller trims), or nothing.
std::optional<int64_t> date_text_ordinal(std::string_view trimmed);

// A number (or numeric text) cut toward zero, saturating at the int64 bounds
// (NaN gives 0); otherwise the day number of the trimmed cell text when it is a
// date text; otherwise nothing.
std::optional<int64_t> cell_as_date_ordinal(const Cell& c);

}  // namespace tavlin::filters
