/*
 * Runs sort_column on small tables built from JSON and compares the column read back afterwards.
 * The first two tests fix how mixed cells rank, that empties end up last in either direction, and
 * that equal keys keep their input order with their whole rows. The last test feeds keys with no
 * consistent order, so it checks only the row count and where the empties end up.
 */
#include <gtest/gtest.h>

#include "filters/sort.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::column_table;

// When all non-empty cells read as numbers, texts come back converted: "2" as 2.0, " 12 " as 12.0.
// One "x" keeps ["9", "10", "x"] as texts, yet 9 still sorts before 10. Beside dates a number is
// compared as a day, which puts 738890 between 4 and 6 January 2024.
TEST(SortColumn, OrdersMixedColumnsWithEmptiesLast) {
  struct Case {
    const char* cells;
    bool ascending;
    const char* expect;
  } cases[] = {
      {R"([3, "", 1, null, "2"])", true, R"([1, 2.0, 3, "", null])"},
      {R"([3, "", 1, null, "2"])", false, R"([3, 2.0, 1, "", null])"},
      {R"(["b", "A", "a"])", true, R"(["A", "a", "b"])"},
      {R"(["b", "A", "a"])", false, R"(["b", "A", "a"])"},
      {R"(["10", "9", "x"])", true, R"(["9", "10", "x"])"},
      {R"(["5.1.2024", "2024-01-04"])", true, R"(["2024-01-04", "5.1.2024"])"},
      {R"([" 12 ", "3"])", true, R"([3.0, 12.0])"},
      {R"(["2024-01-05", "5.1.2024", "2024-01-05"])", false, R"(["2024-01-05", "5.1.2024", "2024-01-05"])"},
      {R"(["Яблоко", "яблоко", "Банан", "ёж", " ", "apple"])", true,
       R"(["apple", "Банан", "Яблоко", "яблоко", "ёж", " "])"},
      {R"(["b", true, "abc", 5])", true, R"([5, "abc", "b", true])"},
      {R"([738890, "2024-01-06", "2024-01-04"])", true, R"(["2024-01-04", 738890, "2024-01-06"])"},
      {R"(["nan", 2, 1])", true, R"([1, 2, null])"},  // "nan" converts to null
      {R"([])", true, R"([])"},
  };
  for (const auto& c : cases) {
    Table out = sort_column(column_table(c.cells), "C", c.ascending);
    EXPECT_EQ(column_json(out, "C"), JsonValue::parse(c.expect)) << c.cells << " " << c.ascending;
  }
}

TEST(SortColumn, StableAndWholeRowsMove) {
  Table t = testing::make_table({"K", "V"}, R"([[2, "a"], [1, "b"], [2, "c"], [null, "d"], [1, "e"]])");
  Table asc = sort_column(t, "K", true);
  // The keys are 2, 1, 2, null, 1 for rows a to e. Descending must give a, c before b, e:
  // reversing the ascending result would swap the equal keys.
  EXPECT_EQ(column_json(asc, "V"), JsonValue::parse(R"(["b", "e", "a", "c", "d"])"));
  Table desc = sort_column(t, "K", false);
  EXPECT_EQ(column_json(desc, "V"), JsonValue::parse(R"(["a", "c", "b", "e", "d"])"));
  // The input is untouched; a missing column gives a copy.
  EXPECT_EQ(column_json(t, "V"), JsonValue::parse(R"(["a", "b", "c", "d", "e"])"));
  // Column names are matched by case, so "k" is a missing column here.
  EXPECT_EQ(column_json(sort_column(t, "k", true), "V"), column_json(t, "V"));
}

TEST(SortColumn, InconsistentComparisonsStillFinish) {
  // A cycle (number > date by day, date > "15x" as text, "15x" > number as
  // text) and NaN beside numbers: the sort must end with every row once.
  const char* pool[] = {"1000000", "2024-01-01", "15x", "nan", "7", "", "abc", "3.5.2020"};
  std::vector<Row> rows;
  for (int i = 0; i < 5000; ++i) {
    // Without i / 3 an odd i would pick only odd pool entries, and "15x", which the cycle needs,
    // would never appear as a text.
    const char* s = pool[(i * 7 + i / 3) % 8];
    rows.push_back({i % 2 ? Cell::string(s) : Cell::real(static_cast<double>(i % 97))});
  }
  const Table t = Table::from_rows({"C"}, rows);
  for (bool asc : {true, false}) {
    Table out = sort_column(t, "C", asc);
    ASSERT_EQ(out.row_count(), t.row_count());
    size_t empties_at_end = 0;
    // The index is tested before it is decremented, so the cell read is in range down to row 0 and
    // an all-empty column ends the loop.
    for (size_t i = out.row_count(); i-- > 0 && table::is_empty_cell(out.at(i, 0));) ++empties_at_end;
    size_t empties = 0;
    for (RowRef r : t.rows()) empties += table::is_empty_cell(r[0]) ? 1 : 0;
    // Equal counts mean that no empty cell sits above a filled one.
    EXPECT_EQ(empties_at_end, empties);
  }
}

}  // namespace
}  // namespace tavlin::filters
