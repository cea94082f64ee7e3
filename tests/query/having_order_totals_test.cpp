/*
 * Checks the steps that run on an already grouped or pivoted result: keeping rows by an
 * aggregate's value, sorting rows, adding a total column and row, and telling which result columns
 * hold text. A table test builds a few rows, runs a step that changes them in place, then compares
 * plain cell texts or typed texts, where f4 and u4 stay apart. The number passed beside the specs
 * counts the leading key columns, so the value columns start at that index.
 */
#include <gtest/gtest.h>

#include "processor/query/group_table.h"
#include "processor/query/having.h"
#include "processor/query/order.h"
#include "processor/query/pivot_table.h"
#include "processor/query/totals.h"
#include "query/query_fixture.h"

using namespace tavlin;
using namespace tavlin::processor;
using namespace qtest;

namespace {

// Region x Year pivot of Sales with the given specs.
Table pivoted(const char* specs) {
  // East has a number in both years, West only in 2024, and North only a text, so a filter can hit
  // each region alone.
  Table t = make_table({"Region", "Year", "Sales"}, {
                                                        {S("East"), U(2023), F(0.1)},
                                                        {S("East"), U(2024), F(0.2)},
                                                        {S("West"), U(2024), U(7)},
                                                        {S("North"), U(2023), S("x")},
                                                    });
  auto r = pivot_table(t, {"Region"}, {"Year"}, {}, J(specs));
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.value();
}

// Filters its own copy of the pivot, so one table can serve several checks. A failure comes back
// as a single "fail: " entry, which lets one comparison cover both outcomes.
std::vector<std::string> regions_having(Table t, const char* entries, const char* specs) {
  auto r = apply_sql_having(t, J(entries), J(specs), true, 1);
  if (!r.ok()) return {"fail: " + r.error().message()};
  return column_texts(t, 0);
}

}  // namespace

TEST(ApplySqlHaving, WithoutPivotTestsResultColumns) {
  Table t = make_table({"Region", "Sales Sum"}, {{S("East"), F(3)}, {S("West"), F(10)}});
  const char* specs = R"([{"agg":"Sum","column":"Sales"}])";
  Table a = t;
  // The value is a text but is compared as a number: 10 > 5 keeps West, while the text "10" would
  // sort before "5".
  ASSERT_TRUE(apply_sql_having(a, J(R"([{"column":"Sales Sum","op":">","value":"5"}])"), J(specs), false, 1).ok());
  EXPECT_EQ(column_texts(a, 0), (std::vector<std::string>{"West"}));
  Table b = t;
  ASSERT_TRUE(apply_sql_having(b, J(R"([{"column":"Region","op":"=","value":"East"}])"), J(specs), false, 1).ok());
  EXPECT_EQ(column_texts(b, 0), (std::vector<std::string>{"East"}));
  Table c = t;
  EXPECT_EQ(apply_sql_having(c, J(R"([{"column":"Sales Avg","op":">","value":"5"}])"), J(specs), false, 1).error().message(),
            "Condition column not found: Sales Avg");
  EXPECT_EQ(c.row_count(), 2u);
}

TEST(ApplySqlHaving, PivotAliasesSumTheirColumns) {
  // One spec named "Total sales": every value column is summed (0.1 + 0.2 tests as 0.3).
  const char* named = R"([{"agg":"Sum","column":"Sales","name":"Total sales"}])";
  // With a single spec the value columns are named by the year alone, "2023" and "2024", so no
  // name ends with the alias and it has to stand for the sum of them all.
  Table one = pivoted(named);
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so a bit-for-bit test against 0.3 would drop
  // East.
  EXPECT_EQ(regions_having(one, R"([{"column":"Total sales","op":"=","value":"0.3"}])", named),
            (std::vector<std::string>{"East"}));
  // A row whose summed cells hold no numbers tests as -0, equal to 0.
  EXPECT_EQ(regions_having(one, R"([{"column":"Total sales","op":"=","value":"0"}])", named),
            (std::vector<std::string>{"North"}));
  // The full value column name wins over aliases.
  EXPECT_EQ(regions_having(one, R"([{"column":"2024","op":">","value":"1"}])", named), (std::vector<std::string>{"West"}));

  // Two specs: the columns whose names end with the alias.
  const char* two = R"([{"agg":"Sum","column":"Sales"},{"agg":"Count","column":"Sales"}])";
  // Two specs give two columns per year, such as "2023 Sales Sum" and "2023 Sales Count", and the
  // alias picks one of each pair.
  Table t2 = pivoted(two);
  EXPECT_EQ(regions_having(t2, R"([{"column":"Sales Sum","op":">=","value":"7"}])", two), (std::vector<std::string>{"West"}));
  EXPECT_EQ(regions_having(t2, R"([{"column":"Sales Count","op":"=","value":"2"}])", two), (std::vector<std::string>{"East"}));
  // A full column name tests that one cell, 0.2 for East in 2024, and not the 0.3 over both years.
  EXPECT_EQ(regions_having(t2, R"([{"column":"2024 Sales Sum","op":"=","value":"0.2"}])", two),
            (std::vector<std::string>{"East"}));
  EXPECT_EQ(regions_having(t2, R"([{"column":"Sales Median","op":"=","value":"1"}])", two),
            (std::vector<std::string>{"fail: Condition column not found: Sales Median"}));
  // Entries are joined as conditions are (OR only by an exact "OR").
  EXPECT_EQ(regions_having(t2, R"([{"column":"Sales Sum","op":">=","value":"7"},
                                   {"column":"Sales Count","op":"=","value":"2","join":"OR"}])",
                           two),
            (std::vector<std::string>{"East", "West"}));
}

TEST(ApplySqlHaving, SuffixMatchingIsAPlainByteTest) {
  // The alias "Sum" (a spec's name) also matches "Amount Sum" of another spec.
  Table t = make_table({"K", "p Amount Sum", "p Sum"}, {{S("k"), U(2), U(3)}});
  const char* specs = R"([{"agg":"Sum","column":"Amount"},{"agg":"Sum","column":"V","name":"Sum"}])";
  // Positions index the whole table. Column 0 is the key and is left out, and both "p Amount Sum"
  // and "p Sum" end in "Sum", so the result is 1 and 2.
  auto target = resolve_having_column(t, "Sum", J(specs), 1);
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(std::get<HavingColumn::Sum>(target.value().target).positions, (std::vector<size_t>{1, 2}));
  // With one spec and no value columns the alias fails.
  Table keys_only = make_table({"K"}, {{S("k")}});
  EXPECT_EQ(resolve_having_column(keys_only, "V Sum", J(R"([{"agg":"Sum","column":"V"}])"), 1).error().message(),
            "Condition column not found: V Sum");
}

TEST(ApplySqlOrder, EntriesInOrderWithStableTies) {
  Table t = make_table({"Region", "Sales Sum", "Id"}, {
                                                          {S("West"), U(5), U(1)},
                                                          {S("East"), U(2), U(2)},
                                                          {S("East"), U(9), U(3)},
                                                          {S("West"), U(5), U(4)},
                                                          {S("East"), U(2), U(5)},
                                                      });
  // Region puts the East rows 2, 3 and 5 first; within them 9 beats 2, giving 3, then 2 and 5 tie
  // and keep their row order. The West rows 1 and 4 tie on both columns.
  ASSERT_TRUE(apply_sql_order(t, J(R"([{"column":"Region","direction":"ASC"},{"column":"Sales Sum","direction":"DESC"}])")).ok());
  EXPECT_EQ(column_texts(t, 2), (std::vector<std::string>{"3", "2", "5", "1", "4"}));
  // "desc" in lower case sorts ascending.
  ASSERT_TRUE(apply_sql_order(t, J(R"([{"column":"Id","direction":"desc"}])")).ok());
  EXPECT_EQ(column_texts(t, 2), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST(ApplySqlOrder, NumbersTextsEmptiesAndNaN) {
  // Sorted both by dictionary codes and by plain cells, alike.
  auto order = [](std::vector<Cell> cells, const char* dir) {
    std::vector<Row> rows;
    for (Cell& c : cells) rows.push_back({std::move(c)});
    Table t = make_table({"V"}, rows);
    // Copied before the first sort, so both forms start from the same row order.
    Table plain = plain_copy(t);
    std::string entries = std::string(R"([{"column":"V","direction":")") + dir + "\"}]";
    EXPECT_TRUE(apply_sql_order(t, J(entries.c_str())).ok());
    EXPECT_TRUE(apply_sql_order(plain, J(entries.c_str())).ok());
    EXPECT_EQ(typed_rows(plain), typed_rows(t));
    std::vector<std::string> out;
    for (size_t r = 0; r < t.row_count(); ++r) out.push_back(typed(t.at(r, 0)));
    return out;
  };
  using V = std::vector<std::string>;
  // The text "9" reads as a number and sorts by value; as texts the order would be 10, 100, 9.
  EXPECT_EQ(order({U(100), S("9"), F(10)}, "ASC"), (V{"\"9\"", "f10", "u100"}));
  EXPECT_EQ(order({S("b"), S("a10"), S("a9")}, "ASC"), (V{"\"a10\"", "\"a9\"", "\"b\""}));
  // Empty texts and nulls are the empty text: first ascending, in their order.
  EXPECT_EQ(order({S("b"), N(), S(""), S("a")}, "ASC"), (V{"null", "\"\"", "\"a\"", "\"b\""}));
  // Descending order moves the empties last but does not reverse them: null still precedes "".
  EXPECT_EQ(order({S("b"), N(), S(""), S("a")}, "DESC"), (V{"\"b\"", "\"a\"", "null", "\"\""}));
  // NaN after every number in both directions.
  EXPECT_EQ(order({S("nan"), U(3), U(1), S("NaN"), U(2)}, "ASC"), (V{"u1", "u2", "u3", "\"nan\"", "\"NaN\""}));
  EXPECT_EQ(order({S("nan"), U(3), U(1), S("NaN"), U(2)}, "DESC"), (V{"u3", "u2", "u1", "\"nan\"", "\"NaN\""}));
  // Numbers against texts that do not read compare as texts; the sort finishes.
  EXPECT_EQ(order({S("x"), U(10), S("2"), S(" 1 "), B(true)}, "ASC").size(), 5u);
}

TEST(ApplySqlOrder, MissingColumnFailsAndLeavesRows) {
  Table t = make_table({"A"}, {{U(2)}, {U(1)}});
  // The bad entry fails the call before the valid one has sorted anything; a sort by A would have
  // given 1, 2.
  auto r = apply_sql_order(t, J(R"([{"column":"Nope"},{"column":"A"}])"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Order column not found: Nope");
  EXPECT_EQ(column_texts(t, 0), (std::vector<std::string>{"2", "1"}));
  Table empty = make_table({"A"}, {});
  // An entry without a column reads as the empty name, and it is checked even when there are no
  // rows to sort.
  EXPECT_EQ(apply_sql_order(empty, J(R"([{"direction":"ASC"}])")).error().message(), "Order column not found: ");
}

TEST(Totals, ColumnAndRowSkipTextAggregates) {
  Table src = make_table({"Region", "Store", "Sales", "Name"}, {
                                                                   {S("East"), S("s1"), F(0.1), S("a")},
                                                                   {S("East"), S("s1"), F(0.2), S("b")},
                                                                   {S("West"), S("s2"), U(4), S("c")},
                                                               });
  const char* specs = R"([{"agg":"Sum","column":"Sales"},{"agg":"First","column":"Name"},
                          {"agg":"Distinct Count","column":"Name"}])";
  auto r = group_table(src, {"Region", "Store"}, J(specs));
  ASSERT_TRUE(r.ok());
  Table t = std::move(r.value());
  // The column goes in before the row, so that the total row can sum the finished Total cells.
  add_total_column(t, 2, J(specs));
  // The true flag says that the last column is the Total column and has no spec of its own.
  add_total_row(t, 2, J(specs), true);
  EXPECT_EQ(t.columns,
            (std::vector<std::string>{"Region", "Store", "Sales Sum", "Name First", "Name Distinct Count", "Total"}));
  // First row: 0.3 + 2 = 2.3, with the text from First left out. Total row: 0.3 + 4 = 4.3, 2 + 1 =
  // 3 and 2.3 + 5 = 7.3; distinct counts are added, not counted anew, and the text column and the
  // second key get "".
  EXPECT_EQ(typed_rows(t), (std::vector<std::string>{
                               "\"East\" \"s1\" f0.3 \"a\" u2 f2.3",
                               "\"West\" \"s2\" f4 \"c\" u1 f5",
                               "\"Total\" \"\" f4.3 \"\" f3 f7.3",
                           }));
}

TEST(Totals, RowWithoutTotalColumnAndNumericTexts) {
  Table t = make_table({"K", "V Concatenate", "V Sum"}, {{S("a"), S("abc"), S("12")}, {S("b"), S("12"), S("abc")}});
  const char* specs = R"([{"agg":"Concatenate","column":"V"},{"agg":"Sum","column":"V"}])";
  // The text "12" under Concatenate is not summed because the aggregate, not the cell, decides.
  // Under Sum, "12" counts as 12 and "abc" is skipped.
  add_total_row(t, 1, J(specs), false);
  EXPECT_EQ(typed_row(t, t.row_count() - 1), "\"Total\" \"\" f12");
  // Without numbers a sum is -0.
  Table u = make_table({"K", "V Sum"}, {{S("a"), S("x")}});
  add_total_column(u, 1, J(R"([{"agg":"Sum","column":"V"}])"));
  EXPECT_EQ(typed_row(u, u.row_count() - 1), "\"a\" \"x\" f-0");
}

TEST(Totals, NothingAddedToAnEmptyResult) {
  Table t = make_table({"K", "V Sum"}, {});
  add_total_column(t, 1, J(R"([{"agg":"Sum","column":"V"}])"));
  add_total_row(t, 1, J(R"([{"agg":"Sum","column":"V"}])"), true);
  EXPECT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.row_count(), 0u);
}

TEST(StringResultColumnFlags, ByModuloOfSpecs) {
  auto specs = J(R"([{"agg":"Sum"},{"agg":"First"}])");
  // Value column i belongs to spec i % 2: columns 0, 2 and 4 are Sum, 1 and 3 are First, whose
  // result is text.
  EXPECT_EQ(string_result_column_flags(6, 1, specs), (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(string_result_column_flags(1, 2, specs), std::vector<bool>{});
  // Without specs there is nothing to take the modulo by, and the columns count as not text.
  EXPECT_EQ(string_result_column_flags(3, 1, {}), (std::vector<bool>{false, false}));
}
