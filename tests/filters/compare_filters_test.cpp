/*
 * Pins the comparison filters, the conversion of a cell to a day number, and the filters that
 * remove duplicate or empty cells. In a comparison the term sets the mode: a number compares cells
 * as numbers, a date compares them as day numbers, and anything else leaves the table alone. The
 * duplicate and empty-cell filters only drop rows, whether or not a target is given.
 */
#include <gtest/gtest.h>

#include <limits>

#include "filters/apply.h"
#include "filters/cell_values.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::column_table;
using testing::flags;

// A cell that cannot be read in the chosen mode fails the test, except under "!= not equals",
// which it passes. In date mode a plain number is itself a day number, so 5 is less than
// 2024-01-05 and 738890 equals it.
TEST(Comparisons, NumericAndDateModes) {
  struct Case {
    const char* filter;
    // Only the first term is compared, after trimming: {" 3 ", "99"} matches 3 and "3" but not 99,
    // which gives "101".
    Terms terms;
    const char* cells;
    // One digit per cell, 1 for a match, or "unchanged" where the term is missing, blank or
    // neither a number nor a date.
    const char* expect;
  } cases[] = {
      {"> greater than", {"10"}, R"([5, "20", " 15 ", "abc", null, true])", "011000"},
      {"!= not equals", {"10"}, R"([10, "10.0", "x", null, ""])", "00111"},
      {"= equals", {" 3 ", "99"}, R"([3, 99, "3"])", "101"},
      {"= equals", {"abc"}, R"([1])", "unchanged"},
      {"= equals", {}, R"([1])", "unchanged"},
      {"= equals", {""}, R"([1])", "unchanged"},
      {"< less than", {"2024-01-05"}, R"(["2024-01-04", "01/04/2024", "2024-01-05", "soon", null, 5])",
       "110001"},
      {"= equals", {"2024-01-05"}, R"(["01/05/2024", "05.01.2024", 738890, "738890"])", "1111"},
      {"= equals", {"1e3"}, R"(["1000", 1000, 1000.0])", "111"},
      {"= equals", {"0.3"}, R"([0.30000000000000004, 0.3])", "01"},
      {"<= less than or equals", {"-1"}, R"([-1, -2, 0, "-1.5"])", "1101"},
      {">= greater or equals", {"18446744073709551615"}, R"([18446744073709551615, -1])", "10"},
      // NaN: every test false except "not equals".
      {"= equals", {"nan"}, R"([1, "nan"])", "00"},
      {"!= not equals", {"nan"}, R"([1, "nan"])", "11"},
      {"< less than", {"1"}, R"(["nan", "-inf"])", "01"},
      // Date mode with huge numbers: cut toward zero and saturated.
      {"> greater than", {"2024-01-05"}, R"([1e300, -1e300, "1e30", "-nan"])", "1010"},
      {">= greater or equals", {"+262142-12-31"}, R"(["262142-12-31", "+262142-12-31"])", "01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(flags(column_table(c.cells), c.filter, c.terms), c.expect) << c.filter << " " << c.cells;
}

// Text that is no number takes the no-match text, so "x" is written as "high" just like 5. The
// "not equals" call keeps that same "x" and drops only the 5.
TEST(Comparisons, TargetsAndMissingColumns) {
  Table t = column_table(R"([1, "x", 5])");
  Table out = apply_filter(t, "< less than", "C", {"3"}, std::nullopt, std::string("Flag"), "low", "high");
  EXPECT_EQ(column_json(out, "Flag"), JsonValue::parse(R"(["low", "high", "high"])"));
  out = apply_filter(t, "!= not equals", "C", {"5"}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse(R"([1, "x"])"));
  out = apply_filter(t, "< less than", "Nope", {"3"}, std::nullopt, std::string("Flag"), "a", "b");
  EXPECT_EQ(out.columns, std::vector<std::string>{"C"});
}

// Day 1 is 0001-01-01, which puts 1970-01-01 at 719163; 2024-01-05 lies 19727 days later, at
// 738890. Numbers are cut toward zero, so -12.9 gives -12, and values outside int64_t stop at its
// limits, infinities included. The text "nan" gives 0.
TEST(DateOrdinal, CellsToDayNumbers) {
  struct Case {
    const char* cell;
    // Empty when the cell has no day: blank or other text, a boolean, null, an array, or a date
    // the calendar lacks, such as 2023-02-29.
    std::optional<int64_t> day;
  } cases[] = {
      {"12.9", 12},
      {"-12.9", -12},
      {R"("2000-02-29")", 730179},
      {R"("2023-02-29")", std::nullopt},
      {R"("1970-01-01")", 719163},
      {R"("0001-01-01")", 1},
      {R"("2024-01-05")", 738890},
      {R"(" 5.1.2024 ")", 738890},
      {R"(" 12 ")", 12},
      {R"("")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {R"("x")", std::nullopt},
      {"1e300", std::numeric_limits<int64_t>::max()},
      {"-1e300", std::numeric_limits<int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"18446744073709551615", std::numeric_limits<int64_t>::max()},
      {R"("nan")", 0},
      {R"("inf")", std::numeric_limits<int64_t>::max()},
      {R"("-infinity")", std::numeric_limits<int64_t>::min()},
      {R"("-262143-01-01")", -95746129},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cell_as_date_ordinal(Cell::from_json(JsonValue::parse(c.cell))), c.day) << c.cell;
}

// Duplicates are found by text, with case kept. The numbers 1 and 1.0 match "1", true matches
// "true", and null matches "". "A" is therefore the only value that occurs once, and the only one
// left by "delete all if duplicates".
TEST(Cleaning, DuplicatesAndEmpties) {
  const char* cells = R"(["a", "A", "a", null, "", 1, "1", 1.0, true, "true"])";
  struct Case {
    const char* filter;
    const char* expect;
  } cases[] = {
      {"delete duplicates", R"(["a", "A", null, 1, true])"},
      {"delete all if duplicates", R"(["A"])"},
      {"delete empty cells", R"(["a", "A", "a", 1, "1", 1.0, true, "true"])"},
      {"delete non-empty cells", R"([null, ""])"},
  };
  for (const auto& c : cases) {
    // Both rounds expect the same table: the target is ignored, so column T must not appear.
    for (auto target : {std::optional<std::string>(), std::optional<std::string>("T")}) {
      Table out = apply_filter(column_table(cells), c.filter, "C", {}, std::nullopt, target, "y", "n");
      EXPECT_EQ(out.columns, std::vector<std::string>{"C"}) << c.filter;
      EXPECT_EQ(column_json(out, "C"), JsonValue::parse(c.expect)) << c.filter;
    }
  }
  // Whitespace alone counts as empty, including the wide space U+3000, while 0 and false are
  // values and stay.
  Table out = apply_filter(column_table(R"(["x", " ", null, 0, false, "", "\u3000"])"),
                           "delete empty cells", "C", {}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse(R"(["x", 0, false])"));
  out = apply_filter(column_table(R"(["x", " ", null, 0, false, ""])"), "delete non-empty cells", "C", {},
                     std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse(R"([" ", null, ""])"));
}

// Texts are compared without trimming, so "a " survives beside "a". An array is compared by its
// JSON text and therefore matches the string with the same characters. The first row of each group
// is kept, in its own cell kind.
TEST(Cleaning, DuplicateKeysAreUntrimmedCellTexts) {
  Table out = apply_filter(column_table(R"(["a", "a ", "long text beyond inline size", "long text beyond inline size", [1,"a"], "[1,\"a\"]", 0.5, "0.5"])"),
                           "delete duplicates", "C", {}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"),
            JsonValue::parse(R"(["a", "a ", "long text beyond inline size", [1,"a"], 0.5])"));
}

}  // namespace
}  // namespace tavlin::filters
