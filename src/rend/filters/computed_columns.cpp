/*
 * Builds one new column from several others, either by joining their texts or by folding numbers
 * and dates from left to right. Both paths resolve the requested names once, compute a cell for
 * each row into a builder, and place the finished column in the table at the end. In a
 * calculation, operands become Value objects that combine folds in pairs, and the last one is
 * written back as a number or as a date in the format it carries. The versions that return a table
 * run the in-place ones on a clone.
 */
#include "filters/computed_columns.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "filters/outcome.h"
#include "math_eval/eval_math.h"
#include "table/col_type.h"

namespace tavlin::filters {

namespace {

// A requested name resolved: the row number, a column position, or unknown.
struct Source {
  enum class Kind : uint8_t { RowIndex, Column, Unknown } kind;
  // Meaningful for Kind::Column only.
  size_t col = 0;
};

// Gives one Source per name in the same order. An unknown name keeps its place, so operand
// positions still line up with the operators between them.
std::vector<Source> resolve(const Table& t, const std::vector<std::string>& names) {
  std::vector<Source> out;
  out.reserve(names.size());
  for (const auto& n : names) {
    std::string_view name = text::trim(n);
    if (name == kRowIndexColumn) {
      out.push_back({Source::Kind::RowIndex});
    } else if (auto idx = t.col_idx(name)) {
      out.push_back({Source::Kind::Column, *idx});
    } else {
      out.push_back({Source::Kind::Unknown});
    }
  }
  return out;
}

std::string result_column(const std::vector<std::string>& names,
                          const std::optional<std::string>& result_name) {
  if (result_name) return *result_name;
  return names.empty() ? std::string() : names.front();
}

// The width is a minimum: 7 at width 2 gives 07, while 12345 at width 4 stays whole.
void append_padded(std::string& out, uint64_t v, size_t width) {
  std::string digits;
  num::append_uint(digits, v);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// An operand or accumulator of a calculation.
struct Value {
  // Selects the fields in use: days and format for a date, number otherwise.
  bool is_date = false;
  double number = 0;
  int64_t days = 0;  // since 1970-01-01
  std::string_view format;
};

// Days to move a date by: the number cut toward zero (NaN: 0); nothing when it
// cannot land on a representable date.
std::optional<int64_t> day_count(double x) {
  // NaN has to be caught here, ahead of the conversion to an integer. A value such as -2.7 becomes
  // -2.
  if (std::isnan(x)) return 0;
  auto n = num::to_int64_checked(std::trunc(x));
  constexpr int64_t kSpan = 400000000;  // beyond the whole representable range
  if (!n || *n > kSpan || *n < -kSpan) return std::nullopt;
  return n;
}

// The year can be checked only after the shift, because the limits are set in years and not in
// days.
std::optional<int64_t> moved(int64_t days, int64_t n) {
  const int64_t z = days + n;  // both bounded: no overflow
  const date::CivilDate c = date::civil_from_days(z);
  if (c.year < date::kMinYear || c.year > date::kMaxYear) return std::nullopt;
  return z;
}

// One fold step; nothing makes the row's result null. A missing operator
// (fewer operators than gaps) is null and counts as "+".
std::optional<Value> combine(const Value& acc, const Value& x, const std::string* op_text) {
  const std::string_view op = op_text ? std::string_view(*op_text) : std::string_view("+");
  if (!acc.is_date && !x.is_date) {
    Value r;
    if (op == "*") {
      r.number = acc.number * x.number;
    } else if (op == "/") {
      // Tested before dividing, so 5 / 0 empties the row's result and the fold stops there.
      if (x.number == 0.0) return std::nullopt;
      r.number = acc.number / x.number;
    } else if (op == "-") {
      r.number = acc.number - x.number;
    } else {
      r.number = acc.number + x.number;
    }
    return r;
  }
  if (!acc.is_date) {  // number then date: only adding moves the date
    if (op != "+") return std::nullopt;
    auto n = day_count(acc.number);
    if (!n) return std::nullopt;
    auto z = moved(x.days, *n);
    if (!z) return std::nullopt;
    return Value{true, 0, *z, x.format};
  }
  // A date moved by a number stays a date and keeps its own format. Negating the count cannot
  // overflow, since day_count bounds it on both sides.
  if (!x.is_date) {
    auto n = day_count(x.number);
    if (!n) return std::nullopt;
    auto z = moved(acc.days, op == "-" ? -*n : *n);
    if (!z) return std::nullopt;
    return Value{true, 0, *z, acc.format};
  }
  // Two dates can only be subtracted, and the difference is a plain number that later operators
  // treat as such: 2024-03-01 minus 2024-02-28 is 2.
  if (op != "-") return std::nullopt;
  return Value{false, static_cast<double>(acc.days - x.days), 0, {}};
}

Cell number_cell(double v) {
  if (!std::isfinite(v)) return Cell();
  // Whole results become integer cells, so 6 / 2 gives 3 as an integer. Below 1e15 a double holds
  // whole numbers exactly and the cast stays in range.
  if (std::trunc(v) == v && std::fabs(v) < 1e15) return Cell::integer(static_cast<int64_t>(v));
  // A finite value too large to scale has no decimals to round: keep it
  // rather than turning a real result into an empty cell.
  const double r = math_eval::round_decimals(v, 10);
  return Cell::real(std::isfinite(r) ? r : v);
}

}  // namespace

// Copies the format through and replaces the date codes: 5 March 2024 under "%-d.%-m.%Y" gives
// 5.3.2024. A lone % at the end is copied as it is.
std::string format_date(const date::CivilDate& d, std::string_view format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    bool pad = true;
    char f = format[++i];
    if (f == '-' && i + 1 < format.size()) {
      pad = false;
      f = format[++i];
    }
    if (f == 'Y') {
      // The sign is written apart from the digits so that padding applies to the digits alone:
      // year -5 gives -0005 and year 12345 gives +12345.
      if (d.year < 0 || d.year > 9999) out.push_back(d.year < 0 ? '-' : '+');
      append_padded(out, d.year < 0 ? static_cast<uint64_t>(-d.year) : static_cast<uint64_t>(d.year), 4);
    } else if (f == 'm' || f == 'd') {
      append_padded(out, f == 'm' ? d.month : d.day, pad ? 2 : 1);
    } else {
      out.push_back('%');
      out.push_back(f);
    }
  }
  return out;
}

void add_concat_column(Table& table, const std::vector<std::string>& names,
                       const std::optional<std::string>& result_name, std::string_view separator) {
  const auto sources = resolve(table, names);
  const size_t n = table.row_count();
  ColumnBuilder cells;
  cells.reserve(n);
  std::string joined;
  for (size_t i = 0; i < n; ++i) {
    joined.clear();
    bool first = true;
    for (const Source& s : sources) {
      // Skipped before the separator is added, so an unknown name leaves no gap. An empty cell
      // does keep its separator: x, empty, z joined by "-" gives x--z.
      if (s.kind == Source::Kind::Unknown) continue;
      if (!first) joined += separator;
      first = false;
      if (s.kind == Source::Kind::RowIndex)
        num::append_uint(joined, i + 1);
      else
        table::append_cell_text(joined, table.at(i, s.col));
    }
    // The trim covers the whole joined text, so a blank separator left at either end by empty
    // cells disappears too.
    cells.push(Cell::string(text::trim(joined)));
  }
  place_column(table, result_column(names, result_name), cells.finish());
}

void add_calculated_column(Table& table, const std::vector<std::string>& names,
                           const std::vector<std::string>& ops,
                           const std::optional<std::string>& result_name) {
  if (names.empty()) return;
  auto sources = resolve(table, names);
  // Whether a column holds dates is settled once for the whole column, before the pass, and not
  // cell by cell.
  std::vector<uint8_t> is_date(sources.size());
  for (size_t k = 0; k < sources.size(); ++k)
    if (sources[k].kind == Source::Kind::Column)
      is_date[k] = table::infer_col_type(table, sources[k].col) == ColType::Date;

  // One pass that reads the operands and builds the result column; the table
  // changes only once it is whole.
  auto row_result = [&](size_t i) -> Cell {
    std::optional<Value> acc;
    for (size_t k = 0; k < sources.size(); ++k) {
      const Source& s = sources[k];
      Value x;
      if (s.kind == Source::Kind::Unknown) return Cell();
      if (s.kind == Source::Kind::RowIndex) {
        x.number = static_cast<double>(i + 1);
      } else if (is_date[k]) {
        const Cell& c = table.at(i, s.col);
        auto d = table::parse_date_str_with_format(c.is_string() ? text::trim(c.str()) : std::string_view());
        // In a date column, a cell that does not read as a date empties the row's result instead
        // of counting as zero.
        if (!d) return Cell();
        x = {true, 0, date::days_from_civil(d->date.year, d->date.month, d->date.day), d->format};
      } else {
        // Outside date columns, a cell without a numeric value keeps the default 0, so a text such
        // as abc adds nothing and makes a product 0.
        const Cell& c = table.at(i, s.col);
        if (c.is_number())
          x.number = c.number_as_double();
        else if (c.is_string())
          x.number = num::parse_numeric(c.str()).value_or(0.0);
      }
      // The first operand seeds the fold, so k is at least 1 below and ops[k - 1] is the operator
      // to its left. There is no precedence: 2 + 3 * 4 gives 20.
      if (!acc) {
        acc = x;
        continue;
      }
      acc = combine(*acc, x, k - 1 < ops.size() ? &ops[k - 1] : nullptr);
      if (!acc) return Cell();
    }
    if (acc->is_date) return Cell::string(format_date(date::civil_from_days(acc->days), acc->format));
    return number_cell(acc->number);
  };
  const size_t n = table.row_count();
  ColumnBuilder cells;
  cells.reserve(n);
  for (size_t i = 0; i < n; ++i) cells.push(row_result(i));
  place_column(table, result_column(names, result_name), cells.finish());
}

Table concat_columns(const Table& table, const std::vector<std::string>& names,
                     const std::optional<std::string>& result_name, std::string_view separator) {
  Table out = table.clone();
  add_concat_column(out, names, result_name, separator);
  return out;
}

Table calculate_columns(const Table& table, const std::vector<std::string>& names,
                        const std::vector<std::string>& ops,
                        const std::optional<std::string>& result_name) {
  Table out = table.clone();
  add_calculated_column(out, names, ops, result_name);
  return out;
}

}  // namespace tavlin::filters
