/*
 * Checks the aggregates over a list of rows, the headers made for their results, and the grouping
 * of a table by key columns. aggregate_value reads one column at given row indexes, and
 * group_table yields a row per group with the key cells first and one result per spec after them.
 * Results are compared as typed text, so 6 as a float ("f6") differs from 6 as an unsigned integer
 * ("u6").
 */
#include <gtest/gtest.h>

#include <numeric>

#include "processor/query/aggregates.h"
#include "processor/query/group_table.h"
#include "query/query_fixture.h"

using namespace tavlin;
using namespace tavlin::processor;
using namespace qtest;

namespace {

// The aggregate over all rows of a one-column table.
std::string agg_over(const char* agg, std::vector<Cell> cells) {
  std::vector<Row> cell_rows;
  for (Cell& c : cells) cell_rows.push_back({std::move(c)});
  Table t = make_table({"V"}, cell_rows);
  std::vector<uint32_t> rows(t.row_count());
  // Fills in the indexes 0, 1, 2 and so on, so that the aggregate sees every row in table order.
  std::iota(rows.begin(), rows.end(), 0u);
  auto r = aggregate_value(t, rows, JsonValue{{"agg", agg}, {"column", "V"}});
  // A failure becomes text too, so one table of cases can hold results and errors.
  return r.ok() ? typed(r.value()) : "fail: " + r.error().message();
}

}  // namespace

// The numeric aggregates skip cells that do not read as numbers, and Sum starts from negative
// zero, which shows when nothing is added. Std Dev divides by n - 1: the eight values have mean 5
// and squared deviations of 32, and the root of 32 / 7 is 2.1381, so a single value gives null.
// Count includes nulls, Concatenate skips them, and First and Last return the cell with its own
// type. Distinct values are told apart by text and letter case.
TEST(AggregateValue, EveryAggregate) {
  struct Case {
    const char* agg;
    std::vector<Cell> cells;
    const char* want;
  } cases[] = {
      {"Sum", {F(0.1), F(0.2)}, "f0.3"},
      {"Sum", {S("1.5"), S("abc"), S("  ")}, "f1.5"},
      {"Sum", {S("abc"), N()}, "f-0"},
      {"Sum", {U(1), S("inf")}, "null"},
      {"Sum", {U(2), I(-3)}, "f-1"},
      {"Sum", {F(0.00025)}, "f0.0003"},
      {"Sum", {F(-0.00025)}, "f-0.0003"},
      {"Average", {U(1), U(1), U(2)}, "f1.3333"},
      {"Average", {U(1), U(2), U(2)}, "f1.6667"},
      {"Average", {S("x")}, "null"},
      {"Median", {U(1), U(3), U(2), U(4)}, "f2.5"},
      {"Median", {U(5)}, "f5"},
      {"Median", {S("a"), S("b")}, "null"},
      {"Median", {U(9), S(" 1 "), U(4)}, "f4"},
      {"Std Dev", {U(2), U(4), U(4), U(4), U(5), U(5), U(7), U(9)}, "f2.1381"},
      {"Std Dev", {U(3)}, "null"},
      {"Count", {U(1), N(), S("abc")}, "u3"},
      {"Minimum", {U(1), N(), S("abc")}, "f1"},
      {"Minimum", {S("nan"), U(3), U(2)}, "f2"},
      {"Maximum", {U(1), S("nan")}, "f1"},
      {"Maximum", {S("nan")}, "null"},
      {"Maximum", {F(-0.5), I(-2)}, "f-0.5"},
      {"First", {N(), S("a")}, "null"},
      {"First", {U(7), S("a")}, "u7"},
      {"Last", {S("a"), B(false)}, "false"},
      {"Concatenate", {S("a"), N(), S("b"), S("a")}, "\"a, b, a\""},
      {"Concatenate", {N(), S("")}, "\"\""},
      {"Concatenate Distinct", {S("a"), N(), S("b"), S("a"), S("A")}, "\"a, b, A\""},
      {"Distinct Count", {S("a"), S("A"), N(), S("")}, "u3"},
      {"Distinct Count", {U(1), S("1"), F(1.5)}, "u2"},
      {"sum", {U(1)}, "fail: Unsupported aggregation: sum"},
      {"Std dev", {U(1)}, "fail: Unsupported aggregation: Std dev"},
  };
  for (const auto& c : cases) EXPECT_EQ(agg_over(c.agg, c.cells), c.want) << c.agg;
}

// With both the column and the aggregate wrong, the column is reported.
TEST(AggregateValue, ColumnCheckedBeforeAggregate) {
  Table t = make_table({"V"}, {{U(1)}});
  std::vector<uint32_t> rows{0};
  EXPECT_EQ(aggregate_value(t, rows, JsonValue{{"agg", "nope"}, {"column", "W"}}).error().message(), "Result column not found: W");
  EXPECT_EQ(aggregate_value(t, rows, JsonValue{{"agg", "Sum"}}).error().message(), "Result column not found: ");
}

// Without rows First and Last give the empty text, not null, which is kept for a cell that is null
// itself.
TEST(AggregateValue, EmptyRowList) {
  Table t = make_table({"V"}, {{U(1)}});
  auto v = [&](const char* agg) { return typed(aggregate_value(t, {}, JsonValue{{"agg", agg}, {"column", "V"}}).value()); };
  EXPECT_EQ(v("First"), "\"\"");
  EXPECT_EQ(v("Last"), "\"\"");
  EXPECT_EQ(v("Count"), "u0");
  EXPECT_EQ(v("Distinct Count"), "u0");
  EXPECT_EQ(v("Sum"), "f-0");
}

// A blank name is ignored, but a used one keeps its outer spaces. Members that are not text count
// as empty, which leaves just the space between column and aggregate.
TEST(ResultColAlias, NameOrColumnAndAggregate) {
  EXPECT_EQ(result_col_alias(JsonValue{{"agg", "Sum"}, {"column", "Amount"}}), "Amount Sum");
  EXPECT_EQ(result_col_alias(JsonValue{{"agg", "Sum"}, {"column", "Amount"}, {"name", "   "}}), "Amount Sum");
  EXPECT_EQ(result_col_alias(JsonValue{{"agg", "Sum"}, {"column", "Amount"}, {"name", " Total "}}), " Total ");
  EXPECT_EQ(result_col_alias(JsonValue{{"agg", 1}, {"name", 5}}), " ");
  EXPECT_EQ(result_col_alias(JsonValue("x")), " ");
}

TEST(GroupTable, GroupsInFirstAppearanceOrderWithEveryAggregate) {
  Table t = make_table({"Region", "Store", "Sales", "Name"}, {
                                                                 {S("East"), S("s1"), U(10), S("a")},
                                                                 {S("West"), S("s1"), F(2.5), S("b")},
                                                                 {S("East"), S("s2"), S("5"), N()},
                                                                 {S("East"), S("s1"), I(-4), S("a")},
                                                                 {S("West"), S("s1"), S("x"), S("c")},
                                                             });
  auto specs = J(R"([{"agg":"Sum","column":"Sales","id":"1"},{"agg":"Count","column":"Sales"},
                     {"agg":"Average","column":"Sales","name":"Avg"},{"agg":"Distinct Count","column":"Name"},
                     {"agg":"Concatenate","column":"Name"}])");
  auto r = group_table(t, {"Region", "Store"}, specs);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"Region", "Store", "Sales Sum", "Sales Count", "Avg",
                                                         "Name Distinct Count", "Name Concatenate"}));
  // East s1 has sales of 10 and -4: sum 6, average 3. In West s1 the text "x" counts as a row but
  // not as a number, so count is 2 and average 2.5. The null name in East s2 is one distinct value
  // yet adds nothing to the concatenation.
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{
                                       "\"East\" \"s1\" f6 u2 f3 u1 \"a, a\"",
                                       "\"West\" \"s1\" f2.5 u2 f2.5 u2 \"b, c\"",
                                       "\"East\" \"s2\" f5 u1 f5 u1 \"\"",
                                   }));
}

// The number 1 and the text "1" share a group, as do null and the empty text: 1 + 2 = 3 and 3 + 4
// = 7. The key shown keeps the type of the group's first row.
TEST(GroupTable, KeysMatchByTextAndShowTheFirstRowsCells) {
  Table t = make_table({"K", "V"}, {{U(1), U(1)}, {S("1"), U(2)}, {N(), U(3)}, {S(""), U(4)}, {F(1.5), U(5)}});
  auto r = group_table(t, {"K"}, J(R"([{"agg":"Sum","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"u1 f3", "null f7", "f1.5 f5"}));
}

// Joined with a space both keys would read "a b c" and wrongly form one group of 3 rows.
TEST(GroupTable, TupleKeysAreNotJoinedTexts) {
  // ("a b", "c") and ("a", "b c") are different groups.
  Table t = make_table({"A", "B"}, {{S("a b"), S("c")}, {S("a"), S("b c")}, {S("a b"), S("c")}});
  auto r = group_table(t, {"A", "B"}, J(R"([{"agg":"Count","column":"A"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"\"a b\" \"c\" u2", "\"a\" \"b c\" u1"}));
}

// Output names are not made unique, and without specs the result is the list of distinct keys.
TEST(GroupTable, RepeatedNamesAndNoSpecs) {
  Table t = make_table({"K", "V"}, {{S("x"), U(1)}, {S("y"), U(2)}, {S("x"), U(3)}});
  auto r = group_table(t, {"K", "K"}, J(R"([{"agg":"Sum","column":"V","name":"K"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"K", "K", "K"}));
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"\"x\" \"x\" f4", "\"y\" \"y\" f2"}));
  auto bare = group_table(t, {"K"}, {});
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(typed_rows(bare.value()), (std::vector<std::string>{"\"x\"", "\"y\""}));
}

// The first fault in order is the one reported: Z before Y among the keys, then spec by spec, so
// "sum" comes before the missing W. Within one spec the column is checked before the aggregate.
TEST(GroupTable, Failures) {
  Table t = make_table({"K", "V"}, {{S("x"), U(1)}});
  EXPECT_EQ(group_table(t, {"K", "Z", "Y"}, {}).error().message(), "Group column not found: Z");
  EXPECT_EQ(group_table(t, {"K"}, J(R"([{"agg":"Sum","column":"V"},{"agg":"sum","column":"V"},{"agg":"Sum","column":"W"}])"))
                .error().message(),
            "Unsupported aggregation: sum");
  EXPECT_EQ(group_table(t, {"K"}, J(R"([{"agg":"bad","column":"W"}])")).error().message(), "Result column not found: W");
  // Without rows the specs are never evaluated.
  Table empty = make_table({"K", "V"}, {});
  auto r = group_table(empty, {"K"}, J(R"([{"agg":"bad","column":"W"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().columns, (std::vector<std::string>{"K", "W bad"}));
  EXPECT_EQ(r.value().row_count(), 0u);
}

// The missing cell reads as null for First and still counts as a row. Reading it must not lengthen
// the stored source row's visible content.
TEST(GroupTable, SourceTableUnchangedAndShortRowsReadNull) {
  Table t = make_table({"K", "V"}, {{S("x")}, {S("x"), U(2)}});
  Table before = t;
  auto r = group_table(t, {"K"}, J(R"([{"agg":"First","column":"V"},{"agg":"Count","column":"V"}])"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(typed_rows(r.value()), (std::vector<std::string>{"\"x\" null u2"}));
  EXPECT_EQ(typed_rows(t), typed_rows(before));
}
