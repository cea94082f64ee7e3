/*
 * Pins calculate_columns, which combines the named columns of each row with a list of operators,
 * and concat_columns, which joins their texts. A calculation takes one of three forms: numbers
 * only, a date shifted by a number of days, or the distance between two dates. Both functions
 * write to the target if there is one and otherwise to the first named column. The name
 * "__row_index__" stands for the row's number, counted from 1.
 */
#include <gtest/gtest.h>

#include "filters/computed_columns.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::make_table;

// Columns A, B, C of numbers; D, D1, D2 of date texts; N of numbers.
Table sample(const char* rows) {
  return make_table({"A", "B", "C", "D", "D1", "D2", "N"}, rows);
}

// Numbers are combined strictly left to right, so 1 + 2 * 3 gives 9. A cell that is no number
// counts as 0, and so does " 2" with its leading space. Results are rounded to ten decimals, which
// turns 0.1 + 0.2 into 0.3; division by zero and overflow give null.
TEST(CalculateColumns, NumbersAndDates) {
  struct Case {
    const char* row;  // A, B, C, D, D1, D2, N
    // Names are trimmed before lookup, so " A " reads column A. One unknown name makes the whole
    // result null, unlike in concat_columns, which skips it.
    std::vector<std::string> names;
    // A missing operator means "+". Between numbers an unknown or empty one adds as well, so 5 "x"
    // 2 is 7. A date followed by a number subtracts for "-" and adds otherwise. A number followed
    // by a date accepts only "+", given or missing, and two dates accept only "-"; other operators
    // give null there, so an empty text and a missing operator differ.
    std::vector<std::string> ops;
    // Shifted dates keep the notation of their input but are zero-padded: "1/5/2024" plus 1 is
    // "01/06/2024". The day count is cut toward zero, so 2.9 days from 2024-01-31 is 2024-02-02
    // and -2.9 days is 2024-01-29. A date beyond +262142-12-31 becomes null.
    const char* expect;  // the result cell as JSON
  } cases[] = {
      {R"([10, 4, 0, "2024-01-31", "2024-03-01", "2024-02-01", 5])", {"A", "B"}, {"-"}, "6"},
      {R"([1, 2, 3, null, null, null, 0])", {"A", "B", "C"}, {"+"}, "6"},
      {R"([1, 2, 3, null, null, null, 0])", {"A", "B", "C"}, {"+", "*"}, "9"},
      {R"([1, 3, 0, null, null, null, 0])", {"A", "B"}, {"/"}, "0.3333333333"},
      {R"([5, 0, 0, null, null, null, 0])", {"A", "B"}, {"/"}, "null"},
      {R"([5, 2, 0, null, null, null, 0])", {"A", "B"}, {"x"}, "7"},
      {R"([5, 2, 0, null, null, null, 0])", {"A", "B"}, {""}, "7"},
      {R"([5, " 2", 0, null, null, null, 0])", {"A", "B"}, {"+"}, "5"},
      {R"([5, "abc", 0, null, null, null, 0])", {"A", "B"}, {"*"}, "0"},
      {R"([5, null, 0, null, null, null, 0])", {"A", "B"}, {"*"}, "0"},
      {R"([5, "2.5", 0, null, null, null, 0])", {"A", "B"}, {"*"}, "12.5"},
      {R"([-5, 2, 0, null, null, null, 0])", {"A", "B"}, {"*"}, "-10"},
      {R"([0.1, 0.2, 0, null, null, null, 0])", {"A", "B"}, {"+"}, "0.3"},
      {R"([1e300, 1e300, 0, null, null, null, 0])", {"A", "B"}, {"*"}, "null"},
      {R"([1e300, 10, 0, null, null, null, 0])", {"A", "B"}, {"*"}, "1e301"},  // too large to scale: kept
      {R"([1e300, 1e300, 0, null, null, null, 0])", {"A", "B"}, {"+"}, "2e300"},
      {R"([-1e300, -1e300, 0, null, null, null, 0])", {"A", "B"}, {"+"}, "-2e300"},
      {R"([1e15, 0, 0, null, null, null, 0])", {"A", "B"}, {"+"}, "1e15"},  // not 1000000000000000.1
      {R"([123456.5, 0.25, 0, null, null, null, 0])", {"A", "B"}, {"+"}, "123456.75"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"D", "N"}, {"+"}, R"("2024-02-05")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"D", "N"}, {"-"}, R"("2024-01-26")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"D", "N"}, {"*"}, R"("2024-02-05")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 2.9])", {"D", "N"}, {"+"}, R"("2024-02-02")"},
      {R"([0, 0, 0, "2024-01-31", null, null, -2.9])", {"D", "N"}, {"+"}, R"("2024-01-29")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"N", "D"}, {"+"}, R"("2024-02-05")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"N", "D"}, {}, R"("2024-02-05")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"N", "D"}, {"-"}, "null"},
      {R"([0, 0, 0, "2024-01-31", null, null, 5])", {"N", "D"}, {""}, "null"},
      {R"([0, 0, 0, null, "2024-03-01", "2024-02-01", 0])", {"D1", "D2"}, {"-"}, "29"},
      {R"([0, 0, 0, null, "2024-02-01", "2024-03-01", 0])", {"D1", "D2"}, {"-"}, "-29"},
      {R"([0, 0, 0, null, "2024-03-01", "2024-02-01", 0])", {"D1", "D2"}, {"+"}, "null"},
      {R"([0, 0, 0, null, "2024-03-01", "2024-02-01", 0])", {"D1", "D2"}, {}, "null"},
      {R"([0, 0, 0, "1/5/2024", null, null, 1])", {"D", "N"}, {"+"}, R"("01/06/2024")"},
      {R"([0, 0, 0, "5.1.2024", null, null, 1])", {"D", "N"}, {"+"}, R"("06.01.2024")"},
      {R"([0, 0, 0, "24-1-5", null, null, 1])", {"D", "N"}, {"+"}, R"("0024-01-06")"},
      {R"([0, 0, 0, "+12345-1-5", null, null, 1])", {"D", "N"}, {"+"}, R"("+12345-01-06")"},
      {R"([0, 0, 0, "-1-1-1", null, null, 1])", {"D", "N"}, {"-"}, R"("-0002-12-31")"},
      {R"([0, 0, 0, "2024-01-31", null, null, "nan"])", {"D", "N"}, {"+"}, R"("2024-01-31")"},  // NaN days: 0
      {R"([0, 0, 0, "2024-01-31", null, null, 1e300])", {"D", "N"}, {"+"}, "null"},
      {R"([0, 0, 0, "+262142-12-31", null, null, 1])", {"D", "N"}, {"+"}, "null"},
      {R"([0, 0, 0, "+262142-12-30", null, null, 1])", {"D", "N"}, {"+"}, R"("+262142-12-31")"},
      {R"([0, 0, 0, "2024-01-31", null, null, 9e15])", {"D", "N"}, {"-"}, "null"},
      {R"([3, 0, 0, null, null, null, 0])", {"__row_index__"}, {}, "1"},
      {R"([3, 0, 0, null, null, null, 0])", {" __row_index__ ", "A"}, {"*"}, "3"},
      {R"([1, 0, 0, null, null, null, 0])", {"A", "Nope"}, {"+"}, "null"},
      {R"([1, 0, 0, null, null, null, 0])", {" A "}, {}, "1"},
  };
  for (const auto& c : cases) {
    Table out = calculate_columns(sample((std::string("[") + c.row + "]").c_str()), c.names, c.ops, std::string("R"));
    // R is not among the sample columns, so it must be appended last. The ASSERT ends the test
    // before the next line reads a cell from a column that may not exist.
    ASSERT_EQ(out.columns.back(), "R");
    EXPECT_EQ(column_json(out, "R")[0], JsonValue::parse(c.expect)) << c.row << " " << c.names[0];
  }
}

TEST(CalculateColumns, CellKindsAndPlacement) {
  Table t = sample(R"([[10, 4, 0, null, null, null, 0], [1, 2, 0, null, null, null, 0]])");
  Table out = calculate_columns(t, {"A", "B"}, {"-"}, std::nullopt);  // writes into A
  EXPECT_EQ(out.columns, t.columns);
  EXPECT_EQ(column_json(out, "A"), JsonValue::parse("[6, -1]"));
  // Whole results are stored as integers: 10 - 4 as an unsigned 6, and 1 - 2 as a signed -1.
  EXPECT_TRUE(out.at(0, 0).is_uint());
  EXPECT_TRUE(out.at(1, 0).is_int());
  out = calculate_columns(t, {"A", "B"}, {"-"}, std::string("N"));  // replaces N in place
  EXPECT_EQ(out.columns, t.columns);
  EXPECT_EQ(column_json(out, "N"), JsonValue::parse("[6, -1]"));
  // Without names there is nothing to calculate, and the target R is not added.
  EXPECT_EQ(column_json(calculate_columns(t, {}, {}, std::string("R")), "A"), column_json(t, "A"));
  EXPECT_EQ(calculate_columns(t, {}, {}, std::string("R")).columns, t.columns);
  // A blank cell in a date column makes its row null.
  Table dates = make_table({"D", "N"}, R"([["2024-01-31", 1], ["", 1], [null, 1]])");
  EXPECT_EQ(column_json(calculate_columns(dates, {"D", "N"}, {"+"}, std::string("R")), "R"),
            JsonValue::parse(R"(["2024-02-01", null, null])"));
  // No column of this name exists in the table, so without a target one is created to hold the row
  // numbers.
  out = calculate_columns(t, {"__row_index__"}, {}, std::nullopt);
  EXPECT_EQ(column_json(out, "__row_index__"), JsonValue::parse("[1, 2]"));
}

// A null joins as empty text and keeps its separator, so "x" and null with "-" give "x-". The
// joined text is then trimmed as a whole, not cell by cell: with " " the same row gives "x", and "
// x " followed by "y " gives "x y". An unknown name adds neither text nor separator.
TEST(ConcatColumns, JoinsTexts) {
  struct Case {
    const char* row;  // A, B, C
    std::vector<std::string> names;
    const char* sep;
    const char* expect;
  } cases[] = {
      {R"(["x", "y", 1])", {"A", "B"}, "-", "x-y"},
      {R"(["x", null, 1])", {"A", "B"}, "-", "x-"},
      {R"(["x", null, 1])", {"A", "B"}, " ", "x"},
      {R"(["x", "y", 1])", {"A", "Nope", "B"}, "-", "x-y"},
      {R"(["x", "y", 1])", {"__row_index__", "A"}, "_", "1_x"},
      {R"([3.0, true, 1])", {"A", "B"}, "/", "3/true"},
      {R"([" x ", "y ", 1])", {"A", "B"}, "", "x y"},
      {R"(["x", "y", 1])", {}, "-", ""},
  };
  for (const auto& c : cases) {
    Table out = concat_columns(make_table({"A", "B", "C"}, std::string("[") + c.row + "]"), c.names,
                               std::string("R"), c.sep);
    EXPECT_EQ(column_json(out, "R")[0], c.expect) << c.row;
  }
  Table t = make_table({"A", "B"}, R"([["x", "y"]])");
  // With neither names nor a target there is no first name to write to, so the new column is
  // called "". The call is not a no-op, as it is in calculate_columns.
  EXPECT_EQ(concat_columns(t, {}, std::nullopt, "-").columns, (std::vector<std::string>{"A", "B", ""}));
  // The order of the names sets both the order of the texts and the receiving column, here B.
  EXPECT_EQ(column_json(concat_columns(t, {"B", "A"}, std::nullopt, "-"), "B"), JsonValue::parse(R"(["y-x"])"));
}

}  // namespace
}  // namespace tavlin::filters
