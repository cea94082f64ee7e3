/*
 * Checks pivoting: rows are grouped by the group columns, and each distinct pivot key gets one
 * value column per spec. The header matters as much as the cells, since the order of the keys
 * decides which cell lands where. Sorts order the pivot keys; without them the keys keep
 * first-seen order. Further tests cover joined keys, empty input, the failure messages and the
 * size limit.
 */
#include <gtest/gtest.h>

#include "processor/query/pivot_table.h"
#include "query/query_fixture.h"

using namespace tavlin;
using namespace tavlin::processor;
using namespace qtest;

namespace {

// 2024 is seen before 2023, so first-seen and ascending order differ. East has two rows in 2024,
// West has none, and one name is null.
Table sales() {
  return make_table({"Region", "Year", "Sales", "Name"}, {
                                                             {S("East"), U(2024), U(10), S("a")},
                                                             {S("West"), U(2023), U(5), S("b")},
                                                             {S("East"), U(2024), F(0.5), S("c")},
                                                             {S("East"), U(2023), U(1), N()},
                                                         });
}

// A failed pivot gives an empty list here, so the caller's comparison fails too instead of reading
// a value that is not there.
std::vector<std::string> pivot_columns(const Table& t, const char* sorts, const char* specs) {
  auto r = pivot_table(t, {"Region"}, {"Year"}, J(sorts), J(specs));
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? r.value().columns : std::vector<std::string>{};
}

}  // namespace

TEST(PivotTable, ValueColumnsFollowKeyOrderAndDirections) {
  const char* sum = R"([{"agg":"Sum","column":"Sales"}])";
  using V = std::vector<std::string>;
  EXPECT_EQ(pivot_columns(sales(), "[]", sum), (V{"Region", "2024", "2023"}));
  EXPECT_EQ(pivot_columns(sales(), R"([{"column":"Year","direction":"ASC"}])", sum), (V{"Region", "2023", "2024"}));
  EXPECT_EQ(pivot_columns(sales(), R"([{"column":"Year","direction":"DESC"}])", sum), (V{"Region", "2024", "2023"}));
  // Only the first entry of a column counts; other columns and non-text directions are ignored.
  EXPECT_EQ(pivot_columns(sales(), R"([{"column":"Other","direction":"ASC"},{"column":"Year","direction":5},
                                       {"column":"Year","direction":"ASC"}])",
                          sum),
            (V{"Region", "2024", "2023"}));
  // The lower-case "none" still sorts, and upward: 2023 comes first although 2024 was seen first.
  EXPECT_EQ(pivot_columns(sales(), R"([{"column":"Year","direction":"none"}])", sum), (V{"Region", "2023", "2024"}));
  // The specs vary fastest: both columns of 2024 come before those of 2023.
  EXPECT_EQ(pivot_columns(sales(), "[]", R"([{"agg":"Sum","column":"Sales"},{"agg":"Count","column":"Sales"}])"),
            (V{"Region", "2024 Sales Sum", "2024 Sales Count", "2023 Sales Sum", "2023 Sales Count"}));
  EXPECT_EQ(pivot_columns(sales(), "[]", "[]"), (V{"Region"}));
}

TEST(PivotTable, CellsAndEmptyPairs) {
  auto r = pivot_table(sales(), {"Region"}, {"Year"}, {},
                       J(R"([{"agg":"Sum","column":"Sales"},{"agg":"First","column":"Name"},
                             {"agg":"Average","column":"Sales"},{"agg":"Concatenate","column":"Name"},
                             {"agg":"Minimum","column":"Sales"},{"agg":"Count","column":"Sales"}])"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  // East in 2024 sums 10 + 0.5 = 10.5 and averages 5.25. West has no row in 2024, so numeric
  // aggregates give u0 and text ones "", whereas First over East's null name in 2023 stays null.
  EXPECT_EQ(typed_rows(r.value()),
            (std::vector<std::string>{
                "\"East\" f10.5 \"a\" f5.25 \"a, c\" f0.5 u2 f1 null f1 \"\" f1 u1",
                "\"West\" u0 \"\" u0 \"\" u0 u0 f5 \"b\" f5 \"b\" f5 u1",
            }));
}

TEST(PivotTable, NumericAndTextKeysSort) {
  // The text "9" reads as a number and sorts by value with 10 and 100; text order would put 9
  // last.
  Table nums = make_table({"G", "P", "V"}, {{S("g"), U(10), U(1)}, {S("g"), S("9"), U(1)}, {S("g"), F(100), U(1)}});
  auto r = pivot_table(nums, {"G"}, {"P"}, J(R"([{"column":"P","direction":"ASC"}])"), J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G", "9", "10", "100"}));

  Table texts = make_table({"G", "P", "V"}, {{S("g"), S("b"), U(1)}, {S("g"), S("a10"), U(1)}, {S("g"), S("a9"), U(1)}});
  r = pivot_table(texts, {"G"}, {"P"}, J(R"([{"column":"P","direction":"ASC"}])"), J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G", "a10", "a9", "b"}));

  // NaN keys go after the numbers in both directions; the sort always finishes.
  Table nan = make_table({"G", "P", "V"}, {{S("g"), S("nan"), U(1)}, {S("g"), U(3), U(1)}, {S("g"), U(1), U(1)},
                                           {S("g"), S("x"), U(1)}});
  r = pivot_table(nan, {"G"}, {"P"}, J(R"([{"column":"P","direction":"DESC"}])"), J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  // G and the four distinct keys, "nan", 3, 1 and "x"; only the number of columns is checked, not
  // their order.
  EXPECT_EQ(r.value().columns.size(), 5u);
}

TEST(PivotTable, SeveralPivotColumns) {
  Table t = make_table({"G", "Year", "Q", "V"}, {
                                                    {S("g"), U(2024), S("Q2"), U(1)},
                                                    {S("g"), U(2023), S("Q1"), U(2)},
                                                    {S("g"), U(2024), S("Q1"), U(3)},
                                                    {S("h"), N(), S("Q2"), U(4)},
                                                });
  auto r = pivot_table(t, {"G"}, {"Year", "Q"}, J(R"([{"column":"Year","direction":"None"},{"column":"Q","direction":"ASC"}])"),
                       J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  // This is the order a stable sort on Q alone gives: among the Q1 keys 2023 was seen before 2024,
  // and among the Q2 keys 2024 before the null year. A null part joins as empty text, leaving " |
  // Q2".
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G", "2023 | Q1", "2024 | Q1", "2024 | Q2", " | Q2"}));
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"\"g\" f2 f3 f1 u0", "\"h\" u0 u0 u0 f4"}));
}

TEST(PivotTable, EqualJoinedTextsShareAKey) {
  Table t = make_table({"G", "A", "B", "V"}, {{S("g"), S("a | b"), S("c"), U(1)}, {S("g"), S("a"), S("b | c"), U(2)}});
  auto r = pivot_table(t, {"G"}, {"A", "B"}, {}, J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  // Both rows join to "a | b | c", so they share one column whose sum is 1 + 2 = 3.
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G", "a | b | c"}));
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"\"g\" f3"}));
}

TEST(PivotTable, NullOnlyPivotColumnAndEmptyTable) {
  Table t = make_table({"G", "P", "V"}, {{S("g"), N(), U(1)}});
  auto r = pivot_table(t, {"G"}, {"P"}, {}, J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  // The null key keeps its column, headed by the empty text.
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G", ""}));

  Table empty = make_table({"G", "P", "V"}, {});
  // With no rows the unknown aggregate and column are not reported, and just the group column
  // comes back.
  r = pivot_table(empty, {"G"}, {"P"}, {}, J(R"([{"agg":"bad","column":"Nope"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"G"}));
  EXPECT_EQ(r.value().row_count(), 0u);
}

TEST(PivotTable, Failures) {
  Table t = sales();
  // Both names are missing, and the error names the group column, so group columns are checked
  // first.
  EXPECT_EQ(pivot_table(t, {"Nope"}, {"Also"}, {}, {}).error().message(), "Group column not found: Nope");
  EXPECT_EQ(pivot_table(t, {"Region"}, {"Also"}, {}, {}).error().message(), "Pivot column not found: Also");
  EXPECT_EQ(pivot_table(t, {"Region"}, {"Year"}, {}, J(R"([{"agg":"Sum","column":"X"}])")).error().message(),
            "Result column not found: X");
  EXPECT_EQ(pivot_table(t, {"Region"}, {"Year"}, {}, J(R"([{"agg":"Sum","column":"Sales"},{"agg":"Mode","column":"Sales"}])"))
                .error().message(),
            "Unsupported aggregation: Mode");
}

TEST(PivotTable, ResultPastTheCellBudgetFailsBeforeAllocating) {
  // Every row its own group and its own pivot key: rows x rows x specs cells,
  // here 3.2e10 (terabytes).
  const uint64_t n = 40000;
  std::vector<Row> rows;
  rows.reserve(n);
  for (uint64_t i = 0; i < n; ++i) rows.push_back({U(i), U(1)});
  Table t = make_table({"G", "V"}, rows);
  std::string specs = "[";
  for (int i = 0; i < 20; ++i) specs += std::string(i ? "," : "") + R"({"agg":"Count","column":"V"})";
  specs += "]";
  // Grouping and pivoting by the same column gives 40000 groups and 40000 keys; with 20 specs that
  // is 1 + 40000 x 20 = 800001 columns.
  auto r = pivot_table(t, {"G"}, {"G"}, {}, J(specs.c_str()));
  ASSERT_FALSE(r.ok());
  // rfind with start 0 matches only at the beginning, so the rest of the message is left open.
  EXPECT_EQ(r.error().message().rfind("Result too large: 40000 rows x 800001 columns", 0), 0u) << r.error().message();
}
