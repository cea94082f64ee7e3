/*
 * Decides a column's type from its cells and rewrites cells to fit a type. TypeInference holds
 * flags that each change in one direction only, so a scan can stop early and partial scans can be
 * merged. Date texts are tried against a fixed list of formats, numeric texts go through the num
 * helpers. The automatic conversion changes cells only where inference says Number, while the
 * forced one skips inference; both call verify_column once the cells are done.
 */
#include "table/col_type.h"

#include <array>

#include "base/number_text.h"
#include "base/text.h"
#include "table/table.h"

namespace tavlin {

std::string_view dtype_text(ColType t) {
  switch (t) {
    case ColType::Number: return "float64";
    case ColType::Date: return "datetime64[ns]";
    case ColType::Bool: return "bool";
    case ColType::Text: return "object";
  }
  return "object";
}

namespace {

// Expands to bare list elements, so the seven shared names can be spliced in at any position of an
// initializer.
#define TAVLIN_COMMON_FILTERS                                                               \
  "is in", "not in", "replace", "delete duplicates", "delete all if duplicates",            \
      "delete empty cells", "delete non-empty cells"

// The size is counted by hand, seven shared names plus eight more. A size too large would compile
// and offer empty names at the end.
constexpr std::array<std::string_view, 15> kNumberFilters = {
    TAVLIN_COMMON_FILTERS,       "= equals",   "> greater than", "< less than", ">= greater or equals",
    "<= less than or equals",    "!= not equals", "math",        "char extract"};
constexpr std::array<std::string_view, 8> kBoolFilters = {TAVLIN_COMMON_FILTERS, "char extract"};
constexpr std::array<std::string_view, 16> kTextFilters = {
    "is exactly", "not exactly", "only contains", "delete contains", "starts with", "not starts with",
    "ends with",  "not ends with", "char extract", TAVLIN_COMMON_FILTERS};

#undef TAVLIN_COMMON_FILTERS

}  // namespace

// The spans point at static arrays, so callers may keep them.
std::span<const std::string_view> filter_list(ColType t) {
  switch (t) {
    case ColType::Number:
    case ColType::Date: return kNumberFilters;
    case ColType::Bool: return kBoolFilters;
    case ColType::Text: return kTextFilters;
  }
  return kTextFilters;
}

namespace table {
namespace {

// Reads one or two ASCII digits (month or day) after optional white space.
bool read_small(std::string_view s, size_t& i, unsigned& out) {
  std::string_view rest = text::trim_start(s.substr(i));
  // What is left after trimming is a suffix of the text, so the difference in length is the new
  // position.
  i = s.size() - rest.size();
  unsigned v = 0;
  size_t n = 0;
  // Stops after two digits; a third one is left over and fails against the next separator or the
  // end of the text.
  while (n < 2 && i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
    ++i, ++n;
  }
  out = v;
  return n > 0;
}

// Reads a year after optional white space: one to four digits, or a sign and
// any number of digits. Values beyond the representable range fail.
bool read_year(std::string_view s, size_t& i, int64_t& out) {
  std::string_view rest = text::trim_start(s.substr(i));
  i = s.size() - rest.size();
  bool neg = false, signed_ = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    signed_ = true;
    ++i;
  }
  int64_t v = 0;
  size_t n = 0;
  bool too_big = false;
  // Without a sign the year ends after four digits, so in "20240-01-05" the fifth digit meets the
  // "-" of the format and the read fails.
  while ((signed_ || n < 4) && i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!too_big) {
      v = v * 10 + (s[i] - '0');
      // Accumulation stops here, so a long run of digits cannot overflow v, though the digits are
      // still consumed. The extra 1 lets a negative year one further from zero reach the range
      // check below.
      if (v > date::kMaxYear + 1) too_big = true;
    }
    ++i, ++n;
  }
  if (n == 0 || too_big) return false;
  out = neg ? -v : v;
  return out >= date::kMinYear && out <= date::kMaxYear;
}

// Reads `s` with a format of %Y, %m, %d (optionally with the "-" flag, which
// reads the same) and literal characters; the whole text must be used.
bool read_with_format(std::string_view fmt, std::string_view s, date::CivilDate& d) {
  size_t i = 0;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  for (size_t f = 0; f < fmt.size(); ++f) {
    if (fmt[f] != '%') {
      // Literals must match exactly; white space is skipped only before a number.
      if (i >= s.size() || s[i] != fmt[f]) return false;
      ++i;
      continue;
    }
    ++f;
    if (fmt[f] == '-') ++f;
    bool ok = fmt[f] == 'Y' ? read_year(s, i, year) : read_small(s, i, fmt[f] == 'm' ? month : day);
    if (!ok) return false;
  }
  // Leftover text or an impossible day rejects this format, and d is written only on success.
  if (i != s.size() || !date::is_valid_date(year, month, day)) return false;
  d = {year, month, day};
  return true;
}

// The order settles ambiguous texts: "03/04/2024" is read month first, as 4 March, while
// "25/12/2024" fails there on month 25 and is read day first.
constexpr std::array<std::string_view, 8> kDateFormats = {
    "%Y-%m-%d", "%Y-%-m-%-d", "%d.%m.%Y", "%-d.%-m.%Y",
    "%m/%d/%Y", "%-m/%-d/%Y", "%d/%m/%Y", "%-d/%-m/%Y"};

}  // namespace

// Each cell rules out the types it cannot belong to. A boolean leaves only Bool possible, a number
// rules out Bool and Date, and a text is tested against whatever is still open.
bool TypeInference::add(const Cell& c) {
  if (c.is_bool()) {
    all_number_ = all_numeric_ = all_date_ = false;
    any_nonempty_ = true;
    return true;
  }
  all_bool_ = false;
  if (c.is_number()) {
    all_date_ = false;
    any_nonempty_ = true;
    return true;
  }
  all_number_ = false;
  // A null ends the strict all-boolean and all-number cases but not numeric or date, so numbers
  // with gaps still give Number.
  if (c.is_null()) return true;
  if (!c.is_string()) {  // arrays and objects
    all_numeric_ = all_date_ = false;
    any_nonempty_ = true;
    return false;
  }
  std::string_view s = text::trim(c.str());
  // Text of white space only counts as empty, just like a null.
  if (s.empty()) return true;
  any_nonempty_ = true;
  // A numeric text is never a date text (dates need two separators), so a
  // date check is needed only once the column stopped being numeric.
  if (all_numeric_) {
    if (num::is_numeric_text(s)) {
      all_date_ = false;
      return true;
    }
    all_numeric_ = false;
  }
  if (all_date_ && !is_date_text(s)) all_date_ = false;
  // By now Bool and both number rules are out, so once Date has fallen too only Text remains and
  // the scan can stop.
  return all_date_;
}

// A fresh inference is neutral here: its true flags do not change an "and", nor its false flag an
// "or".
void TypeInference::merge(const TypeInference& other) {
  all_bool_ = all_bool_ && other.all_bool_;
  all_number_ = all_number_ && other.all_number_;
  any_nonempty_ = any_nonempty_ || other.any_nonempty_;
  all_numeric_ = all_numeric_ && other.all_numeric_;
  all_date_ = all_date_ && other.all_date_;
}

ColType TypeInference::result() const {
  // Must come first, because with no cells at all every all-flag is still true and the answer is
  // Bool.
  if (all_bool_) return ColType::Bool;
  if (all_number_) return ColType::Number;
  // Must come before the numeric test, since a column of nulls leaves all_numeric_ and all_date_
  // true.
  if (!any_nonempty_) return ColType::Text;
  if (all_numeric_) return ColType::Number;
  if (all_date_) return ColType::Date;
  return ColType::Text;
}

ColType infer_col_type(std::span<const Cell* const> cells) {
  TypeInference inf;
  for (const Cell* c : cells)
    if (!inf.add(*c)) break;
  return inf.result();
}

ColType infer_col_type(const Table& t, size_t col) {
  TypeInference inf;
  t.column(col).visit_values(t.row_count(), [&](const Cell& c) { return inf.add(c); });
  return inf.result();
}

std::optional<DateText> parse_date_str_with_format(std::string_view s) {
  // Quick reject: every format has two separators and at least three digits.
  if (s.size() < 5) return std::nullopt;
  date::CivilDate d{};
  for (std::string_view fmt : kDateFormats)
    if (read_with_format(fmt, s, d)) return DateText{d, fmt};
  return std::nullopt;
}

bool is_date_text(std::string_view s) { return parse_date_str_with_format(s).has_value(); }

// An empty optional tells the caller to leave the cell alone, while a null cell inside it is a
// real replacement.
std::optional<Cell> numeric_string_to_cell(const Cell& c) {
  if (!c.is_string()) return std::nullopt;
  auto v = num::parse_numeric(text::trim(c.str()));
  if (!v) return std::nullopt;
  return Cell::real(*v);  // null when not finite
}

}  // namespace table

bool Table::convert_column(const std::string& name) {
  auto idx = col_idx(name);
  return idx && convert_column_at(*idx);
}

// Returns true whenever the column counts as Number, even if no cell had to change. Among "12" and
// the integer 3, the text becomes the float 12 and the 3 keeps its kind.
bool Table::convert_column_at(size_t col) {
  if (col >= columns.size()) return false;
  if (table::infer_col_type(*this, col) != ColType::Number) return false;
  // There may be fewer stored columns than names, hence the check.
  if (col < data.size()) data[col].update_values([](Cell& v) {
    if (auto c = table::numeric_string_to_cell(v)) v = std::move(*c);
  });
  verify_column(col);
  return true;
}

// An unknown name is ignored. With "numeric", texts that do not parse stay as they are, so the
// column may end up mixed.
void Table::force_convert_column(const std::string& name, std::string_view target) {
  auto idx = col_idx(name);
  if (!idx) return;
  size_t col = *idx;
  if (target == "text") {
    // Every row becomes text, a missing cell too ("").
    Column& cells = column(col);
    // Rows past the stored ones have no cell to update, so they are added as nulls first and then
    // turned into text.
    if (cells.stored() < nrows_) cells.resize_stored(nrows_);
    std::string buf;
    cells.update_values([&](Cell& c) {
      if (c.is_string()) return;
      buf.clear();
      // All number kinds are written through their float value, so an integer and a float of the
      // same value give the same text.
      if (c.is_number())
        num::append_float(buf, c.number_as_double());
      else
        table::append_cell_text(buf, c);
      c = Cell::string(buf);
    });
  } else if (target == "numeric") {
    if (col < data.size()) data[col].update_values([](Cell& v) {
      if (auto c = table::numeric_string_to_cell(v)) v = std::move(*c);
    });
  }
  // "date" keeps the cells; any other target does nothing.
  verify_column(col);
}

}  // namespace tavlin
