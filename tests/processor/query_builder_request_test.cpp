/*
 * Sends apply_sql_builder requests to a processor holding a small sales table and compares the
 * resulting rows, column names and stats. The query starts from df->base, whatever the view shows
 * at the time, and its result lands in both df->view and df->grouped, while the selection and the
 * filtered result are left alone. A request that fails must leave the previous result in both
 * places.
 */
#include <gtest/gtest.h>

#include "processor/request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::keys_of;
using testing::loaded;
using testing::make_table;
using testing::send;

// East occurs twice, so grouping by Region has rows to merge (10 + 2.5), and West and North each
// lack one of the years, which leaves gaps for the pivot to fill.
Table sales() {
  return make_table({"Region", "Year", "Sales", "Hidden"}, {
                                                               {R"("East")", "2024", "10", "1"},
                                                               {R"("West")", "2023", "4", "2"},
                                                               {R"("East")", "2023", "2.5", "3"},
                                                               {R"("North")", "2024", "1", "4"},
                                                           });
}

// A processor whose view and filtered result differ from the base.
Processor filtered_processor() {
  Processor p = loaded(sales());
  p.df->selected_columns = {"Region"};
  p.df->view = p.df->base->select_cols({"Region"});
  // Cuts the view to one row. Base must keep its four, since the tests using this helper read
  // their expected rows from it.
  p.df->view.edit().set_row_count(1);
  p.df->filtered = p.df->view;
  return p;
}

// Joins the cells of each row with "|", strings without quotes, so that a whole result can be
// compared at once, as in "East|2024|10|1".
std::vector<std::string> view_rows(const Processor& p) {
  std::vector<std::string> out;
  for (RowRef r : p.df->view->rows()) {
    std::string s;
    for (size_t i = 0; i < p.df->view->col_count(); ++i) s += (i ? "|" : "") + table::cell_as_str(r[i]);
    out.push_back(s);
  }
  return out;
}

TEST(ApplySqlBuilder, WithoutListsTheViewIsTheWholeBase) {
  Processor p = filtered_processor();
  JsonValue reply = send(p, R"({"apply_sql_builder":true})");
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "stats", "data_preview"}));
  EXPECT_EQ(reply["status"], "ok");
  // Four rows by four columns, although the view held a single cell before the request.
  EXPECT_EQ(reply["stats"], JsonValue::parse("[4,4]"));
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"Region", "Year", "Sales", "Hidden"}));
  // The result counts as grouped even though nothing was grouped.
  ASSERT_TRUE(p.df->grouped.has_value());
  EXPECT_EQ(p.df->grouped->row_count(), 4u);
  // Selection and filtered result stay.
  EXPECT_EQ(p.df->selected_columns, (std::vector<std::string>{"Region"}));
  EXPECT_EQ(p.df->filtered->row_count(), 1u);
}

TEST(ApplySqlBuilder, ConditionsWithoutGroupingKeepBaseColumnsAndNoTotals) {
  Processor p = filtered_processor();
  // The value arrives as text but is compared as a number: 10 passes "> 3", while as text "10"
  // would sort before "3". Both total flags are set and have no effect without grouping.
  send(p, R"({"apply_sql_builder":true,"conditions":[{"column":"Sales","op":">","value":"3","id":"c1"}],
              "total_column":true,"total_row":true})");
  EXPECT_EQ(view_rows(p), (std::vector<std::string>{"East|2024|10|1", "West|2023|4|2"}));
  EXPECT_EQ(p.df->view->columns.size(), 4u);
}

TEST(ApplySqlBuilder, FullQueryInStepOrder) {
  Processor p = loaded(sales());
  // The 1 in group_by is no string and is passed over. IN matches both years despite the blank
  // after the comma, so all four rows reach the grouping. North then sums to 1, which is not
  // greater than 1, and having drops it.
  JsonValue reply = send(p, R"({"apply_sql_builder":true,
      "conditions":[{"column":"Year","op":"IN","value":"2023, 2024"}],
      "group_by":[1,"Region"],
      "result_cols":[{"agg":"Sum","column":"Sales","id":"r"},{"agg":"Count","column":"Sales"}],
      "having":[{"column":"Sales Sum","op":">","value":"1"}],
      "order_by":[{"column":"Sales Sum","direction":"DESC"}],
      "total_column":true,"total_row":true})");
  EXPECT_EQ(reply["stats"], JsonValue::parse("[3,4]"));  // two groups and the total row
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"Region", "Sales Sum", "Sales Count", "Total"}));
  // Totals are taken after having: 12.5 + 4 = 16.5, without North's 1. The Total column adds up
  // the value columns of its row, as in 12.5 + 2 = 14.5.
  EXPECT_EQ(view_rows(p), (std::vector<std::string>{"East|12.5|2|14.5", "West|4|1|5", "Total|16.5|3|19.5"}));
  EXPECT_EQ(reply["data_preview"]["columns"], JsonValue::parse(R"(["Region","Sales Sum","Sales Count","Total"])"));
  ASSERT_TRUE(p.df->grouped.has_value());
  EXPECT_EQ(p.df->grouped->row_count(), 3u);
}

TEST(ApplySqlBuilder, PivotWithSortsAndTotals) {
  Processor p = loaded(sales());
  send(p, R"({"apply_sql_builder":true,"group_by":["Region"],"pivot_columns":["Year"],
              "pivot_sorts":[{"column":"Year","direction":"ASC"}],
              "result_cols":[{"agg":"Sum","column":"Sales"}],"total_row":true,"total_column":false})");
  // 2024 comes first in the data, so the ascending pivot sort is what puts 2023 in front. With a
  // single result column the new columns are named by the pivot value alone.
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"Region", "2023", "2024"}));
  // Pairs without a sale become 0, such as West in 2024.
  EXPECT_EQ(view_rows(p), (std::vector<std::string>{"East|2.5|10", "West|4|0", "North|0|1", "Total|6.5|11"}));
}

TEST(ApplySqlBuilder, GroupByNotAnArrayMeansNoGrouping) {
  Processor p = loaded(sales());
  // A bare string is not taken as a list of one. Without groups the result column is not used
  // either, and the base comes back whole.
  send(p, R"({"apply_sql_builder":true,"group_by":"Region","result_cols":[{"agg":"Sum","column":"Sales"}],
              "total_column":"true"})");
  EXPECT_EQ(p.df->view->columns.size(), 4u);
  EXPECT_EQ(p.df->view->row_count(), 4u);
}

TEST(ApplySqlBuilder, PivotHavingRuleAppliesWithoutGroupBy) {
  // No grouping, but pivot columns make the having step use aliases over the
  // value columns (k = 0: every column is a value column).
  Processor p = loaded(make_table({"A Sum", "B Sum"}, {{"1", "2"}, {"5", "6"}}));
  send(p, R"({"apply_sql_builder":true,"pivot_columns":["A Sum"],
              "result_cols":[{"agg":"Sum","column":"X","name":"Sum"},{"agg":"Count","column":"X"}],
              "having":[{"column":"Sum","op":">","value":"5"}]})");
  // No column is named "Sum", so the alias has to be resolved to the value columns. In the second
  // row 5 > 5 fails but 6 > 5 holds, and that is enough to keep it; in the first row both 1 and 2
  // fail.
  EXPECT_EQ(view_rows(p), (std::vector<std::string>{"5|6"}));
}

TEST(ApplySqlBuilder, FailuresKeepThePreviousResult) {
  // Only errors from the having step carry a prefix; the other steps answer with the bare message.
  // The "sum" case shows that aggregation names are matched with their case.
  struct Case {
    const char* request;
    const char* message;
  } cases[] = {
      {R"({"apply_sql_builder":true,"conditions":[{"column":"Nope"}]})", "Condition column not found: Nope"},
      {R"({"apply_sql_builder":true,"group_by":["Nope"]})", "Group column not found: Nope"},
      {R"({"apply_sql_builder":true,"group_by":["Region"],"pivot_columns":["Nope"]})", "Pivot column not found: Nope"},
      {R"({"apply_sql_builder":true,"group_by":["Region"],"result_cols":[{"agg":"Sum","column":"Nope"}]})",
       "Result column not found: Nope"},
      {R"({"apply_sql_builder":true,"group_by":["Region"],"result_cols":[{"agg":"sum","column":"Sales"}]})",
       "Unsupported aggregation: sum"},
      {R"({"apply_sql_builder":true,"group_by":["Region"],"result_cols":[{"agg":"Sum","column":"Sales"}],
           "having":[{"column":"Sales Avg","op":">","value":"1"}]})",
       "Having failed: Condition column not found: Sales Avg"},
      {R"({"apply_sql_builder":true,"group_by":["Region"],"pivot_columns":["Year"],
           "result_cols":[{"agg":"Sum","column":"Sales"}],"having":[{"column":"Nope","value":"1"}]})",
       "Having failed: Condition column not found: Nope"},
      {R"({"apply_sql_builder":true,"order_by":[{"column":"Nope","direction":"ASC"}]})", "Order column not found: Nope"},
  };
  for (const auto& c : cases) {
    Processor p = loaded(sales());
    // A good query first, so that there is a previous result to lose. It fills view and grouped
    // alike, which is why both are compared with the one copy below.
    send(p, R"({"apply_sql_builder":true,"group_by":["Year"]})");
    Table view_before = p.df->view;
    EXPECT_EQ(send(p, c.request), failure(c.message)) << c.request;
    EXPECT_EQ(p.df->view->columns, view_before.columns) << c.request;
    EXPECT_EQ(p.df->grouped->columns, view_before.columns) << c.request;
  }
}

TEST(ApplySqlBuilder, NeedsALoadedFile) {
  Processor p;
  // The unknown column "x" is not reported: the missing file is noticed first.
  EXPECT_EQ(send(p, R"({"apply_sql_builder":true,"group_by":["x"]})"), failure("No master file loaded"));
}

}  // namespace
}  // namespace tavlin::processor
