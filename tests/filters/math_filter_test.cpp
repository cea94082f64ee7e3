/*
 * Pins the math filter in its two steps. First normalize_expr rewrites what was typed into an
 * expression over "data", the value of the cell; then the filter evaluates it for each cell. Cells
 * that are not finite numbers pass through untouched, and an expression that cannot be evaluated
 * gives back the cell's own number.
 */
#include <gtest/gtest.h>

#include "filters/apply.h"
#include "filters/math_filter.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::column_table;

// A leading operator gets "data" put before it, and empty parentheses are filled with it. Besides
// the mod, div and round forms, text that starts with a letter and has no parentheses is taken as
// a function name, so even "data * 2" gets "(data)" appended; NewCells shows that it still turns 7
// into 14.
TEST(MathFilter, RewritesShortForms) {
  struct Case {
    const char* typed;
    const char* rewritten;
  } cases[] = {
      {"mod 3", "data%3"},         {"MOD 3", "data%3"},          {"div 2", "data//2"},
      {"// 2", "data//2"},         {"//2", "data//2"},           {"round", "round(data,0)"},
      {"round 2", "round(data,2)"}, {"Round(2)", "round(data,2)"}, {"round()", "round(data,0)"},
      {"ROUND ((2))", "round(data,2)"}, {"sqrt", "sqrt(data)"},  {"sqrt()", "sqrt(data)"},
      {"abs", "abs(data)"},        {"^2", "data**2"},            {"** 2", "data**2"},
      {"* 1.5", "data* 1.5"},      {"/3", "data/3"},             {"-10", "data-10"},
      {"+0.00004", "data+0.00004"}, {"data * 2", "data * 2(data)"}, {"Data * 2", "data * 2(data)"},
      {"(data + 1) * 2", "(data + 1) * 2"}, {"2^3", "2**3"},     {"5", "5"},
      {"/0", "data/0"},            {"%3", "%3"},                 {"x", "x(data)"},
      {"  sqrt  ", "sqrt(data)"},  {"Sqrt() + Abs()", "Sqrt(data) + Abs(data)"},
      {"log(data) + 1", "log(data) + 1"}, {"ÄBS", "äbs(data)"},  {"", ""},
      {"2 * Data", "2 * Data"},    {"mod  3 ", "data%3"},
  };
  for (const auto& c : cases) EXPECT_EQ(math_eval::normalize_expr(c.typed), c.rewritten) << c.typed;
}

TEST(MathFilter, NewCells) {
  struct Case {
    const char* expr;
    const char* cells;
    const char* expect;
  } cases[] = {
      {"mod 3", "[7]", "[1.0]"},
      {"div 2", "[7]", "[3.0]"},
      {"round", "[2.5]", "[3.0]"},
      {"round 2", "[3.14159]", "[3.14]"},
      {"round()", "[-2.5]", "[-3.0]"},
      {"sqrt", "[16]", "[4.0]"},
      {"^2", "[7]", "[49.0]"},
      {"* 1.5", "[7]", "[10.5]"},
      {"/3", "[7]", "[2.3333]"},
      {"-10", "[7]", "[-3.0]"},
      {"+0.00004", "[7]", "[7.0]"},
      {"data * 2", "[7]", "[14.0]"},
      {"(data + 1) * 2", "[7]", "[16.0]"},
      {"2^3", "[7]", "[8.0]"},
      {"/0", "[7]", "[7.0]"},
      {"%3", "[7]", "[7.0]"},
      {"x", "[7]", "[7.0]"},
      {"sqrt", "[-4]", "[-4.0]"},
      {"*2", R"([" 12 ", "abc", true, null, "inf", "2024-01-31", "nan", [1]])",
       R"([24.0, "abc", true, null, "inf", "2024-01-31", "nan", [1]])"},
      {"/0", R"([" 12 "])", "[12.0]"},
      {"*1e305", "[7]", "[7]"},
      {"*2", "[18446744073709551615]", "[36893488147419103232.0]"},
  };
  for (const auto& c : cases) {
    // Only the first term is the expression; the second is passed to show that it has no effect.
    Table out = apply_filter(column_table(c.cells), "math", "C", {c.expr, "ignored"}, std::nullopt,
                             std::nullopt, "", "");
    EXPECT_EQ(column_json(out, "C"), JsonValue::parse(c.expect)) << c.expr << " " << c.cells;
  }
  // No terms: unchanged; a target column receives the cells.
  EXPECT_EQ(column_json(apply_filter(column_table("[7]"), "math", "C", {}, std::nullopt, std::nullopt, "", ""), "C"),
            JsonValue::parse("[7]"));
  // With a target the source column keeps its cells, and the new values go to D.
  Table out = apply_filter(column_table("[7]"), "math", "C", {"*2"}, std::nullopt, std::string("D"), "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse("[7]"));
  EXPECT_EQ(column_json(out, "D"), JsonValue::parse("[14.0]"));
}

}  // namespace
}  // namespace tavlin::filters
