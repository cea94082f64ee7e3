/*
 * Checks how a column's type is decided from its cells and what follows from it: the dtype text,
 * the filters offered, and the conversion of cells to numbers or text. Most tests walk a list of
 * cases, put each case's cells into a fresh one-column table and compare whole rows afterwards, so
 * cells that must stay as they were are checked along with the changed ones. Date texts are parsed
 * on their own, without a table, since their rules are the finest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "table/col_type.h"
#include "table/table.h"

using namespace tavlin;

namespace {

Cell S(const char* s) { return Cell::string(s); }
Cell N(double x) { return Cell::real(x); }

// Reaches the overload that takes cell pointers, so the rule is tested without a table. The
// pointers borrow from `cells`, which outlives the call.
ColType infer(const std::vector<Cell>& cells) {
  std::vector<const Cell*> refs;
  for (const Cell& c : cells) refs.push_back(&c);
  return table::infer_col_type(refs);
}

// Takes the cells by value and moves out of that copy, so a caller's case stays whole and can be
// used again. No cells give a table with one column and no rows.
Table one_column(std::vector<Cell> cells) {
  Table t;
  t.columns = {"c"};
  for (Cell& c : cells) t.push_row({std::move(c)});
  return t;
}

}  // namespace

TEST(ColType, DtypeTexts) {
  EXPECT_EQ(dtype_text(ColType::Number), "float64");
  EXPECT_EQ(dtype_text(ColType::Date), "datetime64[ns]");
  EXPECT_EQ(dtype_text(ColType::Bool), "bool");
  EXPECT_EQ(dtype_text(ColType::Text), "object");
  EXPECT_EQ(sizeof(ColType), 1u);
}

// Nulls and blank texts are passed over when the other cells are numbers or dates, but they rule
// out Bool: {true, null} is Text. No cells at all give Bool, while only blank ones give Text.
// Kinds do not mix: a date beside the number 5 is Text. "2024" counts as a number, so it also
// spoils a date column.
TEST(ColType, Inference) {
  struct Case {
    std::vector<Cell> cells;
    ColType type;
  } cases[] = {
      {{}, ColType::Bool},
      {{Cell()}, ColType::Text},
      {{Cell(), S("  ")}, ColType::Text},
      {{Cell::boolean(true), Cell::boolean(false)}, ColType::Bool},
      {{Cell::boolean(true), Cell()}, ColType::Text},
      {{Cell::boolean(true), Cell::integer(1)}, ColType::Text},
      {{Cell::integer(1), Cell::integer(-2), N(2.5)}, ColType::Number},
      {{Cell::integer(1), S("2"), Cell(), S("  ")}, ColType::Number},
      {{S(" 12 "), S("+3"), S(".5"), S("1e3")}, ColType::Number},
      {{S("nan")}, ColType::Number},
      {{S("1,5")}, ColType::Text},
      {{S("2024")}, ColType::Number},
      {{S("2024-01-05"), S("5.1.2024"), S("01/05/2024")}, ColType::Date},
      {{S("2024-01-05"), S("5.1.2024"), S("01/05/2024"), S("")}, ColType::Date},
      {{S("2024-01-05"), S("5.1.2024"), S("01/05/2024"), Cell::integer(5)}, ColType::Text},
      {{S("2024-01-05"), S("2024")}, ColType::Text},
      {{S(" 2024-01-05 ")}, ColType::Date},  // inference trims
      {{S("2024-01-05"), S("x")}, ColType::Text},
      {{Cell::from_json(JsonValue::parse("[1]"))}, ColType::Text},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The pointer overload and the table overload must agree. The case index is printed because
    // the cells have no short text to name them by.
    EXPECT_EQ(infer(cases[i].cells), cases[i].type) << "case " << i;
    EXPECT_EQ(table::infer_col_type(one_column(cases[i].cells), 0), cases[i].type) << "case " << i;
  }
}

// Column b reads as {true, null}, hence Text. If the short second row were passed over instead,
// the answer would be Bool.
TEST(ColType, InferenceOverShortRows) {
  Table t;
  t.columns = {"a", "b"};
  t.assign_rows({{Cell::integer(1), Cell::boolean(true)}, {Cell::integer(3)}});
  EXPECT_EQ(table::infer_col_type(t, 1), ColType::Text);  // the missing cell reads as null
}

// Slash dates are read month first, and day first only if that fails: 03/04 is 4 March, 13/04 is
// 13 April, and 29/02/2023 fails both ways. Years are taken literally, so 24 is the year 24, and
// more than four digits need a sign. White space may stand before a number but not after the last
// one; inference accepts " 2024-01-05 " only because it trims first.
TEST(DateText, Formats) {
  struct Case {
    const char* text;
    bool ok;
    int64_t y;
    unsigned m, d;
    const char* fmt;
  } cases[] = {
      {"2024-01-05", true, 2024, 1, 5, "%Y-%m-%d"},
      {"2024-1-5", true, 2024, 1, 5, "%Y-%m-%d"},
      {"5.1.2024", true, 2024, 1, 5, "%d.%m.%Y"},
      {"05.01.2024", true, 2024, 1, 5, "%d.%m.%Y"},
      {"03/04/2024", true, 2024, 3, 4, "%m/%d/%Y"},
      {"13/04/2024", true, 2024, 4, 13, "%d/%m/%Y"},
      {"29/02/2024", true, 2024, 2, 29, "%d/%m/%Y"},
      {"29/02/2023", false, 0, 0, 0, ""},
      {"02/29/2023", false, 0, 0, 0, ""},
      {"1/2/24", true, 24, 1, 2, "%m/%d/%Y"},
      {"1/2/0", true, 0, 1, 2, "%m/%d/%Y"},
      {"1/2/-5", true, -5, 1, 2, "%m/%d/%Y"},
      {"1/2/+0002024", true, 2024, 1, 2, "%m/%d/%Y"},
      {"+12345-06-07", true, 12345, 6, 7, "%Y-%m-%d"},
      {"-262143-01-01", true, -262143, 1, 1, "%Y-%m-%d"},
      {"+262142-12-31", true, 262142, 12, 31, "%Y-%m-%d"},
      {"+262143-01-01", false, 0, 0, 0, ""},
      {"1/2/+99999999999999999999999999999", false, 0, 0, 0, ""},
      {"1/2/12345", false, 0, 0, 0, ""},   // five digits need a sign
      {"12345-01-01", false, 0, 0, 0, ""},
      {"2024- 1- 5", true, 2024, 1, 5, "%Y-%m-%d"},  // white space before a number
      {" 2024-01-05", true, 2024, 1, 5, "%Y-%m-%d"},
      {"2024-01-05 ", false, 0, 0, 0, ""},
      {"2024-01-05T10:00", false, 0, 0, 0, ""},
      {"2024-13-01", false, 0, 0, 0, ""},
      {"2024-00-10", false, 0, 0, 0, ""},
      {"2024-001-05", false, 0, 0, 0, ""},
      {"2024/01/05", false, 0, 0, 0, ""},
      {"1900-02-29", false, 0, 0, 0, ""},
      {"2000-02-29", true, 2000, 2, 29, "%Y-%m-%d"},
      {"2024", false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
      {"\xD9\xA1/2/2024", false, 0, 0, 0, ""},  // only ASCII digits
  };
  for (const auto& c : cases) {
    auto r = table::parse_date_str_with_format(c.text);
    // Must be an ASSERT: the checks below read through `r`, which is empty for a refused text.
    // Refused cases leave the loop body early, so their zero fields are never compared.
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(r->date.year, c.y) << c.text;
    EXPECT_EQ(r->date.month, c.m) << c.text;
    EXPECT_EQ(r->date.day, c.d) << c.text;
    EXPECT_EQ(r->format, c.fmt) << c.text;
  }
}

// Conversion is all or nothing: one "x" leaves " 12 " as text and returns false. Blank texts do
// not block it and stay as they are. Texts that parse but have no finite value become null, as
// 1e400 does by overflowing a double. Cells that are already numbers keep their kind, so integer 7
// is not turned into a real. A date column and a column without rows return false.
TEST(ColType, ConvertColumn) {
  struct Case {
    std::vector<Cell> cells;
    bool result;
    std::vector<Cell> after;
  } cases[] = {
      {{S(" 12 "), S("x")}, false, {S(" 12 "), S("x")}},
      {{S(" 12 "), S("")}, true, {N(12), S("")}},
      {{S("nan"), S("inf"), S("1e400"), S("-0")}, true, {Cell(), Cell(), Cell(), N(-0.0)}},
      {{Cell::integer(7), S("2.5"), Cell()}, true, {Cell::integer(7), N(2.5), Cell()}},
      {{S("2024-01-05")}, false, {S("2024-01-05")}},
      {{}, false, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Table t = one_column(cases[i].cells);
    EXPECT_EQ(t.convert_column("c"), cases[i].result) << "case " << i;
    Table want = one_column(cases[i].after);
    EXPECT_EQ(t.to_rows(), want.to_rows()) << "case " << i;
  }
  Table t = one_column({S("1")});
  // Column names are matched with case, so "C" finds nothing and the cell stays text.
  EXPECT_FALSE(t.convert_column("C"));
  EXPECT_EQ(t.at(0, 0), S("1"));
}

// Unlike convert_column, this works cell by cell: "abc" stays while " 4 " beside it becomes 4.
// Targets are matched exactly, so "Numeric" changes nothing, and neither do "date" and "bogus"
// here. Going to text, null becomes the empty text and integers pass through a double: 2^53 + 1 =
// 9007199254740993 comes out ending in 992.
TEST(ColType, ForceConvert) {
  struct Case {
    const char* target;
    std::vector<Cell> cells;
    std::vector<Cell> after;
  } cases[] = {
      {"text",
       {Cell::uint(9007199254740993ULL), Cell(), Cell::boolean(true), N(2.5), Cell::integer(-3), S(" a ")},
       {S("9007199254740992"), S(""), S("true"), S("2.5"), S("-3"), S(" a ")}},
      {"text", {Cell::from_json(JsonValue::parse(R"([1, "a"])"))}, {S(R"([1,"a"])")}},
      {"numeric", {S("abc"), S(" 4 "), S("nan"), Cell::boolean(false)}, {S("abc"), N(4), Cell(), Cell::boolean(false)}},
      {"Numeric", {S("4")}, {S("4")}},
      {"date", {S("4"), Cell::integer(1)}, {S("4"), Cell::integer(1)}},
      {"bogus", {S("4")}, {S("4")}},
  };
  for (const auto& c : cases) {
    Table t = one_column(c.cells);
    t.force_convert_column("c", c.target);
    EXPECT_EQ(t.to_rows(), one_column(c.after).to_rows()) << c.target;
  }
  Table t = one_column({S("4")});
  // An unknown column is ignored without an exception, and the other column is left alone.
  t.force_convert_column("missing", "numeric");
  EXPECT_EQ(t.at(0, 0), S("4"));
}

TEST(ColType, FilterLists) {
  // Copies the names into strings so that whole lists compare in one step, order included.
  auto names = [](ColType t) {
    std::vector<std::string> v;
    for (auto n : filter_list(t)) v.emplace_back(n);
    return v;
  };
  std::vector<std::string> common = {"is in",          "not in",           "replace",
                                     "delete duplicates", "delete all if duplicates",
                                     "delete empty cells", "delete non-empty cells"};
  std::vector<std::string> number = common;
  for (auto n : {"= equals", "> greater than", "< less than", ">= greater or equals", "<= less than or equals",
                 "!= not equals", "math", "char extract"})
    number.push_back(n);
  std::vector<std::string> boolean = common;
  boolean.push_back("char extract");
  std::vector<std::string> text = {"is exactly", "not exactly", "only contains",  "delete contains", "starts with",
                                   "not starts with", "ends with", "not ends with", "char extract"};
  // Text columns list their own filters before the common ones; the other types list the common
  // ones first.
  text.insert(text.end(), common.begin(), common.end());
  EXPECT_EQ(names(ColType::Number), number);
  EXPECT_EQ(names(ColType::Date), number);
  EXPECT_EQ(names(ColType::Bool), boolean);
  EXPECT_EQ(names(ColType::Text), text);
  // 7 common + 8 and 9 + 7. A comma forgotten between two literals would join them into one entry,
  // and these counts would show it.
  EXPECT_EQ(number.size(), 15u);
  EXPECT_EQ(text.size(), 16u);
}
