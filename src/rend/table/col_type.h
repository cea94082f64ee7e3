#pragma once
// Column types: inference from cells, numeric and date text recognition,
// automatic and forced conversion, and the filter names offered per type.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "table/cell.h"
#include "table/date.h"

namespace tavlin {

class Table;

enum class ColType : uint8_t { Number = 0, Date = 1, Bool = 2, Text = 3 };

// How a type is reported to the front end: "float64", "datetime64[ns]", "bool", "object".
std::string_view dtype_text(ColType t);

// The filter names offered for a column of this type, in display order.
std::span<const std::string_view> filter_list(ColType t);

namespace table {

// Type of a column from its cells (first rule that holds wins): all booleans or
// no cells -> Bool; all numbers -> Number; no non-empty cell -> Text; every
// non-empty cell a number or numeric text -> Number; every non-empty cell a
// date text -> Date; else Text.
ColType infer_col_type(std::span<const Cell* const> cells);
// The same over column `col` of a table; a row too short reads as null.
ColType infer_col_type(const Table& t, size_t col);

// The inference rules fed one cell at a time, for passes that also do other work.
class TypeInference {
 public:
  // Returns false once the result is certainly Text (later cells cannot change it).
  bool add(const Cell& c);
  // Takes in what another inference saw; cells may be split among
  // inferences in any way and merged in any order.
  void merge(const TypeInference& other);
  ColType result() const;

 private:
  bool all_bool_ = true, all_number_ = true, any_nonempty_ = false, all_numeric_ = true,
       all_date_ = true;
};

// A recognised date text: the calendar date and the format that read it.
struct DateText {
  date::CivilDate date;
  std::string_view format;  // e.g. "%Y-%m-%d"; points to static text
};

// Tries "%Y-%m-%d", "%Y-%-m-%-d", "%d.%m.%Y", "%-d.%-m.%Y", "%m/%d/%Y",
// "%-m/%-d/%Y", "%d/%m/%Y", "%-d/%-m/%Y" in order; the first that reads the
// whole text as a real date wins. The caller trims.
std::optional<DateText> parse_date_str_with_format(std::string_view s);
bool is_date_text(std::string_view s);

// Trimmed numeric text of a string cell, as a cell: a float, or null when the
// value is not finite. Nothing when the cell is no numeric string.
std::optional<Cell> numeric_string_to_cell(const Cell& c);

}  // namespace table
}  // namespace tavlin
