/*
 * Checks the requests that filter the loaded table and those that add a column to it. Filtering
 * reads base and puts its result in view and filtered, while a new column goes into base and
 * leaves the view's columns alone, so the tests look at both tables after a request. Refused
 * requests must leave the earlier state as it was, which is tested for bad arguments, for filter
 * values that can't apply and for a budget that runs out. Most cases load the small people() table
 * afresh; the budget test uses a large numbered one and keeps a single Processor through all its
 * requests.
 */
#include <gtest/gtest.h>

#include "base/budget.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::keys_of;
using testing::loaded;
using testing::make_table;
using testing::numbered_table;
using testing::send;

// Cells are written as JSON text, so "\"12\"" is a text and 5 a number. The tests lean on the
// irregular cells: the mixed Price column, NYC and nyc differing in case, the null in Last and the
// empty Day.
Table people() {
  return make_table({"First", "Last", "Price", "City", "Day"},
                    {{"\"Ann\"", "\"Lee\"", "\"12\"", "\"NYC\"", "\"2024-01-31\""},
                     {"\"Bob\"", "null", "5", "\"LA\"", "\"2024-02-29\""},
                     {"\"Cy\"", "\"Oh\"", "\"30\"", "\"nyc\"", "\"\""}});
}

// Gives one element per row in row order. A name the table lacks gives a null for each row, so a
// wrong column shows up as a failed comparison instead of reading through an empty index.
JsonValue column(const Table& t, const std::string& name) {
  JsonValue out = JsonValue::array();
  auto idx = t.col_idx(name);
  for (RowRef r : t.rows()) out.push_back(idx ? r[*idx].to_json() : JsonValue());
  return out;
}

TEST(FilterRequests, Failures) {
  Processor empty;
  EXPECT_EQ(send(empty, R"({"apply_filter_set":[]})"), failure("No master file loaded"));
  EXPECT_EQ(send(empty, R"({"adding_new_column_one":"X"})"), failure("No master file loaded"));
  Processor p = loaded(people());
  EXPECT_EQ(send(p, R"({"apply_filter_set":{}})"), failure("apply_filter_set must be an array"));
  EXPECT_EQ(send(p, R"({"apply_filter_set":null})"), failure("apply_filter_set must be an array"));
  EXPECT_EQ(send(p, R"({"adding_new_column_one":5})"), failure("adding_new_column_one must be a string"));
  // A constant of "None", an empty text or a value that isn't a text all count as no constant, so
  // the request then needs filter_terms. The lowercase "none" is an ordinary constant, as
  // NewColumnKinds shows.
  EXPECT_EQ(send(p, R"({"adding_new_column_one":"X","new_column_value":"None"})"), failure("filter_terms missing"));
  EXPECT_EQ(send(p, R"({"adding_new_column_one":"X","new_column_value":""})"), failure("filter_terms missing"));
  EXPECT_EQ(send(p, R"({"adding_new_column_one":"X","new_column_value":5})"), failure("filter_terms missing"));
  EXPECT_EQ(p.df->base->columns, people().columns);
}

TEST(FilterRequests, ApplyFilterSetStartsFromBaseWithTheSelection) {
  Processor p = loaded(people());
  // The selection is set before filtering, and in an order different from base, so the result can
  // show that both the choice of columns and their order are applied again.
  p.df->apply_sel_cols({"City", "Price"});
  // Entries run in order. Price above 10 keeps 12 and 30, and the descending sort puts 30 first.
  // The replace then ignores case and turns both nyc (30) and NYC (12) into New York, while the LA
  // row is already gone.
  JsonValue reply = send(p, R"({"apply_filter_set":[
      {"id":"a","column":"Price","name":"> greater than","value":"10","sort":"DSC"},
      {"id":"b","column":"City","name":"replace","value":"nyc:New York, LA:L.A.","sort":"None"}]})");
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "stats", "data_preview"}));
  EXPECT_EQ(reply["stats"], JsonValue::parse("[2, 2]"));
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"City", "Price"}));
  EXPECT_EQ(column(p.df->view, "City"), JsonValue::parse(R"(["New York", "New York"])"));
  EXPECT_EQ(column(p.df->view, "Price"), JsonValue::parse("[30.0, 12.0]"));
  ASSERT_TRUE(p.df->filtered);
  // The filtered result is kept beside the view and must hold the same rows in the same order.
  EXPECT_EQ(column(*p.df->filtered, "Price"), column(p.df->view, "Price"));
  EXPECT_EQ(column(p.df->base, "City"), column(people(), "City"));  // base untouched

  // The next set starts from base again.
  send(p, R"({"apply_filter_set":[]})");
  // All three cities are back in their original spelling, which could not happen if the empty set
  // had been applied to the previous result. The column selection stays in force.
  EXPECT_EQ(column(p.df->view, "City"), JsonValue::parse(R"(["NYC", "LA", "nyc"])"));
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"City", "Price"}));
}

// Covers which values are usable for each kind of filter. A replace pair may have an empty right
// side, as in "nyc:", but a list with nothing before its colon, as in ":x, y", is refused.
TEST(FilterRequests, AValueThatCannotApplyIsRefusedNamingTheEntry) {
  struct Case {
    const char* entry;
    const char* message;  // empty: applies
  } cases[] = {
      {R"({"column":"Price","name":"> greater than","value":"abc"})",
       R"(Filter "> greater than" on Price needs a number or a date, not "abc")"},
      {R"({"column":"Price","name":"= equals","value":""})", R"(Filter "= equals" on Price needs a number or a date, not "")"},
      {R"({"column":"City","name":"replace","value":"nyc"})", R"(Filter "replace" on City needs old : new pairs, not "nyc")"},
      {R"({"column":"City","name":"replace","value":":x, y"})", R"(Filter "replace" on City needs old : new pairs, not ":x, y")"},
      {R"({"column":"Day","name":"math","value":"+1"})", "Filter \"math\" cannot apply to the date column Day"},
      {R"({"column":"Price","name":"math","value":"+"})",
       R"(Filter "math" on Price needs an expression it can read, not "+")"},
      {R"({"column":"Price","name":"math","value":"2 *"})",
       R"(Filter "math" on Price needs an expression it can read, not "2 *")"},
      {R"({"column":"Price","name":"math","value":"sqrt("})",
       R"(Filter "math" on Price needs an expression it can read, not "sqrt(")"},
      {R"({"column":"Price","name":"math","value":"%3"})",
       R"(Filter "math" on Price needs an expression it can read, not "%3")"},
      {R"({"column":"Price","name":"> greater than","value":" 10 , x"})", ""},
      {R"({"column":"Day","name":"< less than","value":"2024-02-01"})", ""},
      {R"({"column":"City","name":"replace","value":"nyc:"})", ""},
      {R"({"column":"Price","name":"math","value":"*2"})", ""},
      {R"({"column":"Price","name":"math","value":"sqrt"})", ""},
      {R"({"column":"Price","name":"math","value":"/0"})", ""},  // reads; each cell keeps its number
      // A column the table lacks, or a name outside the vocabulary, stays the engine's own quiet case.
      {R"({"column":"Nope","name":"replace","value":"x"})", ""},
      {R"({"column":"Price","name":"None","value":"abc","sort":"ASC"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Processor p = loaded(people());
    // Narrows the view to the one LA row first. Base has three rows, so a refused request that had
    // reset the view before failing would be seen in the row count.
    send(p, R"({"apply_filter_set":[{"column":"City","name":"is in","value":"LA"}]})");
    ASSERT_EQ(p.df->view->row_count(), 1u);
    JsonValue reply = send(p, std::string(R"({"apply_filter_set":[)") + c.entry + "]}");
    // An empty message marks an entry that must be accepted; there the row count is not checked,
    // as these entries may keep different numbers of rows.
    if (*c.message == '\0') {
      EXPECT_EQ(reply["status"], "ok");
    } else {
      EXPECT_EQ(reply, failure(c.message));
      EXPECT_EQ(p.df->view->row_count(), 1u);  // the filtered view stays as it was
    }
  }
}

// Division by zero is an expression that can be read, so the request succeeds. The failure belongs
// to each cell, which keeps its own number instead of becoming null.
TEST(FilterRequests, AnExpressionThatReadsButFailsLeavesTheNumbers) {
  Processor p = loaded(people());
  ASSERT_EQ(send(p, R"({"apply_filter_set":[{"column":"Price","name":"math","value":"/0"}]})")["status"], "ok");
  EXPECT_EQ(column(p.df->view, "Price"), JsonValue::parse("[12.0, 5.0, 30.0]"));
}

TEST(FilterRequests, EachEntryIsCheckedOnTheTableTheEarlierOnesLeft) {
  // The selection leaves Day out: a math entry on it has nothing to apply to.
  Processor p = loaded(people());
  // Day exists in base but not in the selected columns. The same math entry is refused for Day
  // when no selection hides it, so the check must look at the selected table.
  p.df->apply_sel_cols({"City", "Price"});
  EXPECT_EQ(send(p, R"({"apply_filter_set":[{"column":"Day","name":"math","value":"+1"}]})")["status"], "ok");
  // An earlier rewrite turns City's texts into dates: a later math entry on it cannot apply.
  JsonValue reply = send(p, R"({"apply_filter_set":[
      {"column":"City","name":"math","value":"+1"},
      {"column":"City","name":"replace","value":"NYC:2024-01-01, LA:2024-01-02, nyc:2024-01-03"},
      {"column":"City","name":"math","value":"+1"}]})");
  // The first and third entries are identical, and only the third is refused, so the check can't
  // be made once for all entries before any of them runs. Checking against base alone would let
  // the third one through.
  EXPECT_EQ(reply, failure("Filter \"math\" cannot apply to the date column City"));
}

// Filters read base and build only the rows they keep: under a budget that
// holds base and a quarter of it twice (the last result and the next one) but
// not a second base, every filter that keeps a quarter succeeds, again and
// again; what needs a whole copy is refused and changes nothing.
TEST(FilterRequests, FiltersNeedRoomForTheirResultNotForACopyOfBase) {
  // Distinct values: the columns hold their cells, a result holds copies of them.
  constexpr size_t kRows = 400000;
  const std::string q = std::to_string(kRows / 4);
  // With 400000 rows the limit is 100000, so this entry keeps ids 0 to 99999. Listing it twice in
  // one set must give the same rows as listing it once.
  const std::string quarter = R"({"column":"id","name":"< less than","value":")" + q + R"(","sort":"None"})";
  const std::string sorted = R"({"column":"id","name":"None","value":"","sort":"DSC"})";
  const std::string cond = R"({"column":"id","op":"<","value":")" + q + R"("})";
  // An unfinished request: it ends in a comma, and each case appends its conditions, having and
  // order_by and closes the object.
  const std::string query = R"({"apply_sql_builder":true,"group_by":[],"result_cols":[],)";
  struct Case {
    std::string request;
    size_t rows;  // 0: refused
  } cases[] = {
      {R"({"apply_filter_set":[)" + quarter + "]}", kRows / 4},
      {R"({"apply_filter_set":[)" + quarter + "," + quarter + "]}", kRows / 4},
      {R"({"apply_filter_set":[{"name":"None","sort":"None"}]})", kRows},
      {R"({"apply_filter_set":[]})", kRows},
      {query + R"("conditions":[)" + cond + R"(],"having":[],"order_by":[]})", kRows / 4},
      {query + R"("conditions":[],"having":[)" + cond + R"(],"order_by":[]})", kRows / 4},
      {query + R"("conditions":[],"having":[],"order_by":[]})", kRows},
      {R"({"apply_filter_set":[)" + sorted + "]}", 0},
      {R"({"apply_filter_set":[{"column":"id","name":"not in","value":"1","sort":"None"}]})", 0},
      {query + R"("conditions":[],"having":[],"order_by":[{"column":"id","direction":"DESC"}]})", 0},
  };
  const Table base = numbered_table(kRows);
  // Sizes are measured by making the tables rather than worked out from the row count, so the
  // limit below follows the way the budget counts them.
  const uint64_t whole = testing::counted_size([&] { return base.clone(); });
  const uint64_t quarter_bytes = testing::counted_size([&] { return base.slice_rows(0, kRows / 4); });
  // Read after base was made, so its bytes are already part of the figure and the limit adds room
  // on top of them.
  const int64_t before = budget::counted_bytes();
  // Leaves room for one whole table, two quarter-size results and 1 MiB of slack. Two quarters are
  // needed because the previous result is still held while the next one is built.
  budget::ScopedLimit limit(before + whole + 2 * quarter_bytes + (uint64_t{1} << 20));
  // The sizes above are meant for a column that holds plain cells. If id were coded they would
  // describe another layout, so the test stops here.
  ASSERT_FALSE(base.column(0).coded());
  Processor p = loaded(base);
  // The second round starts with results and refusals of the first behind it, so memory that a
  // request failed to give back would make a later case fail.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      // The full preview is kept as text, so after a refusal the whole visible table can be
      // compared, not just its row count.
      const std::string view_before = p.process(R"({"get_full_preview":true})");
      JsonValue reply = send(p, c.request);
      // The refused cases need a result near the full size: two sort all rows, and "not in" drops
      // a single id, leaving 399999 rows to copy.
      if (c.rows == 0) {
        EXPECT_EQ(reply, failure("Out of memory")) << c.request;
        EXPECT_EQ(p.process(R"({"get_full_preview":true})"), view_before) << c.request;
        continue;
      }
      ASSERT_EQ(reply["status"], "ok") << c.request << reply.dump();
      EXPECT_EQ(p.df->view->row_count(), c.rows) << c.request;
      // Accepted results keep the order of base and ids count from 0, so the last id is one less
      // than the row count: 99999 for a quarter, 399999 for the whole table.
      EXPECT_EQ(p.df->view->at(p.df->view->row_count() - 1, 0), Cell::uint(c.rows - 1)) << c.request;
      EXPECT_EQ(p.df->base->row_count(), kRows);
    }
}

// Covers constants, joined columns, calculations and columns made from a filter. In a join the 7
// among the column names is skipped, and a null cell adds neither text nor separator, so Bob stays
// "Bob". The mode name is case-sensitive: "Calculate" joins the texts, while "calculate" does
// arithmetic.
TEST(FilterRequests, NewColumnKinds) {
  struct Case {
    const char* request;
    const char* column;
    // Without true_value and false_value a condition gives empty texts for all rows, whether they
    // match or not. With replace or char extract the new column holds the rewritten cell, and City
    // itself stays as it was.
    const char* expect;
  } cases[] = {
      {R"({"adding_new_column_one":"Flag","new_column_value":"yes"})", "Flag", R"(["yes", "yes", "yes"])"},
      {R"({"adding_new_column_one":"City","new_column_value":"none"})", "City", R"(["none", "none", "none"])"},
      {R"({"adding_new_column_one":"Name","filter_terms":{"from_col":"from_columns",
          "populate_cols":["First", 7, "Last"],"col_seperator":" "}})", "Name", R"(["Ann Lee", "Bob", "Cy Oh"])"},
      {R"({"adding_new_column_one":"Name","filter_terms":{"from_col":"from_columns",
          "populate_cols":["First","Last"]}})", "Name", R"(["AnnLee", "Bob", "CyOh"])"},
      {R"({"adding_new_column_one":"Name","new_column_value":"None","filter_terms":{"from_col":"from_columns",
          "populate_cols":["First","Last"],"from_cols_mode":"Calculate"}})", "Name", R"(["AnnLee", "Bob", "CyOh"])"},
      {R"({"adding_new_column_one":"Twice","filter_terms":{"from_col":"from_columns",
          "populate_cols":["Price","Price", "__row_index__"],"from_cols_mode":"calculate","calc_ops":["+", "*"]}})",
       "Twice", "[24, 20, 180]"},
      {R"({"adding_new_column_one":"Due","filter_terms":{"from_col":"from_columns",
          "populate_cols":["Day","__row_index__"],"from_cols_mode":"calculate","calc_ops":["+"]}})",
       "Due", R"(["2024-02-01", "2024-03-02", null])"},
      {R"({"adding_new_column_one":"Big","filter_terms":{"from_col":"Price","filter_name":"> greater than",
          "filter_value":"10","true_value":"big","false_value":"small"}})", "Big", R"(["big", "small", "big"])"},
      {R"({"adding_new_column_one":"Big","filter_terms":{"from_col":"Price","filter_name":"> greater than",
          "filter_value":"10"}})", "Big", R"(["", "", ""])"},
      {R"({"adding_new_column_one":"Town","filter_terms":{"from_col":"City","filter_name":"replace",
          "filter_value":"nyc:New York, LA:L.A."}})", "Town", R"(["New York", "L.A.", "New York"])"},
      {R"({"adding_new_column_one":"Initial","filter_terms":{"from_col":"First","filter_name":"char extract",
          "filter_value":"first:1"}})", "Initial", R"(["A", "B", "C"])"},
  };
  for (const auto& c : cases) {
    Processor p = loaded(people());
    // Kept from before the request, because the new column must appear in base without showing up
    // in the view.
    Table view_before = p.df->view;
    JsonValue reply = send(p, c.request);
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "all_cols", "new_col"})) << c.request;
    EXPECT_EQ(reply["new_col"], c.column);
    EXPECT_EQ(reply["all_cols"], JsonValue(p.df->base->columns));
    // Calculations go from left to right without precedence, and __row_index__ counts from 1: the
    // second row of Twice is (5 + 5) * 2 = 20, not 5 + 5 * 2 = 15. Adding to a date counts days
    // across month ends, so 2024-02-29 plus 2 is 2024-03-02, and an empty day gives null.
    EXPECT_EQ(column(p.df->base, c.column), JsonValue::parse(c.expect)) << c.request;
    EXPECT_EQ(p.df->view->columns, view_before.columns);  // only base changes
  }
}

// A condition the filter list refuses makes no column: the new column is
// refused with the same message, and base stays as it was.
TEST(FilterRequests, NewColumnFromAnUnusableConditionIsRefused) {
  struct Case {
    const char* terms;
    const char* message;
  } cases[] = {
      {R"({"from_col":"Price","filter_name":"!= not equals","filter_value":"abc","true_value":"y","false_value":"n"})",
       R"(Filter "!= not equals" on Price needs a number or a date, not "abc")"},
      {R"({"from_col":"City","filter_name":"replace","filter_value":"nyc"})",
       R"(Filter "replace" on City needs old : new pairs, not "nyc")"},
      {R"({"from_col":"Price","filter_name":"math","filter_value":"2 *"})",
       R"(Filter "math" on Price needs an expression it can read, not "2 *")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    Processor p = loaded(people());
    // The value "None" counts as no constant, so the request goes on to filter_terms, where the
    // condition is checked.
    EXPECT_EQ(send(p, std::string(R"({"adding_new_column_one":"c7","new_column_value":"None","filter_terms":)") +
                          c.terms + "}"),
              failure(c.message));
    EXPECT_EQ(p.df->base->columns, (std::vector<std::string>{"First", "Last", "Price", "City", "Day"}));
  }
}

TEST(FilterRequests, NewColumnPlacesAndOddTerms) {
  Processor p = loaded(people());
  JsonValue reply = send(p, R"({"adding_new_column_one":"Flag","new_column_value":"yes"})");
  // A new name goes to the end of base.
  EXPECT_EQ(reply["all_cols"], JsonValue::parse(R"(["First","Last","Price","City","Day","Flag"])"));
  // Last already exists, so its cells are replaced and it keeps its second place. No duplicate
  // name is added.
  reply = send(p, R"({"adding_new_column_one":"Last","new_column_value":"x"})");
  EXPECT_EQ(reply["all_cols"], JsonValue::parse(R"(["First","Last","Price","City","Day","Flag"])"));
  // filter_terms that is not an object, or an empty one: an empty column name,
  // which no filter finds; the reply is still ok and nothing is added.
  for (const char* terms : {"\"abc\"", "{}", "null"}) {
    reply = send(p, std::string(R"({"adding_new_column_one":"Z","filter_terms":)") + terms + "}");
    EXPECT_EQ(reply["status"], "ok");
    EXPECT_EQ(reply["all_cols"], JsonValue::parse(R"(["First","Last","Price","City","Day","Flag"])"));
  }
}

}  // namespace
}  // namespace tavlin::processor
