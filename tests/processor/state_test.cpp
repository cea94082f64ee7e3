#include <gtest/gtest.h>

#include <new>
#include <optional>

#include "processor/df_state.h"
#include "base/budget.h"
#include "base/parallel.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::keys_of;
using testing::loaded;
using testing::make_table;
using testing::numbered_table;
using testing::send;

Table people() {
  return make_table({"A", "B", "C", "D"}, {{"\"Name\"", "\"\"", "\"   \"", "\"Name\""},
                                           {"\"ann\"", "1", "true", "null"},
                                           {"\"bob\"", "2.5", "false", "\"x\""},
                                           {"2024", "-3", "null", "\"y\""}});
}

TEST(DfState, FreshStateIsOneSharedTable) {
  DfState s = DfState::from_loaded_table(people());
  EXPECT_TRUE(s.base.same_as(s.orig) && s.view.same_as(s.orig));
  EXPECT_EQ(s.orig->columns, s.base->columns);
  EXPECT_EQ(s.view->to_rows(), s.base->to_rows());
  EXPECT_EQ(s.orig->to_rows(), s.view->to_rows());
  EXPECT_TRUE(s.selected_columns.empty());
  EXPECT_FALSE(s.filtered || s.grouped);
  EXPECT_TRUE(s.type_overrides.empty());
  EXPECT_EQ(s.header_row, 0u);
}

TEST(DfState, HeaderRowNamesBlankAndRepeatedCells) {
  DfState s = DfState::from_loaded_table(people());
  s.set_header_row(1);
  EXPECT_EQ(s.view->columns, (std::vector<std::string>{"Name", "Unnamed1", "Unnamed2", "Name_1"}));
  ASSERT_EQ(s.view->row_count(), 3u);
  EXPECT_EQ(s.view->at(0, 0).str(), "ann");
  EXPECT_EQ(s.base->columns, s.view->columns);
  EXPECT_EQ(s.orig->row_count(), 4u);
}

TEST(DfState, HeaderRowBounds) {
  struct Case {
    uint64_t n;
    std::vector<std::string> columns;
    size_t rows;
  };
  const Case cases[] = {
      {0, {"A", "B", "C", "D"}, 4},
      {3, {"bob", "2.5", "false", "x"}, 1},
      {4, {"2024", "-3", "Unnamed2", "y"}, 0},  // the last row: names and no rows
      {5, {"A", "B", "C", "D"}, 4},
      {UINT64_MAX, {"A", "B", "C", "D"}, 4},
  };
  for (const Case& c : cases) {
    DfState s = DfState::from_loaded_table(people());
    s.set_header_row(c.n);
    EXPECT_EQ(s.view->columns, c.columns) << c.n;
    EXPECT_EQ(s.view->row_count(), c.rows) << c.n;
    EXPECT_EQ(s.base->row_count(), c.rows) << c.n;
    EXPECT_EQ(s.header_row, c.n);
  }
}

TEST(DfState, HeaderRowClearsSelectionTypesAndResults) {
  DfState s = DfState::from_loaded_table(people());
  s.apply_sel_cols({"B"});
  s.grouped = numbered_table(1);
  s.type_overrides["A"] = "float64";
  s.base.edit().add_const_column("added", "k");
  s.set_header_row(0);
  EXPECT_TRUE(s.selected_columns.empty());
  EXPECT_FALSE(s.filtered || s.grouped);
  EXPECT_TRUE(s.type_overrides.empty());
  EXPECT_EQ(s.base->columns, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(s.view->columns, s.base->columns);
}

TEST(DfState, SelectionKeepsRowsAndStoresFilteredCopy) {
  DfState s = DfState::from_loaded_table(people());
  s.apply_sel_cols({"C", "A"});
  EXPECT_EQ(s.view->columns, (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(s.view->at(1, 1).str(), "ann");
  ASSERT_TRUE(s.filtered);
  EXPECT_EQ(s.filtered->to_rows(), s.view->to_rows());
  s.apply_sel_cols({});
  EXPECT_EQ(s.view->col_count(), 0u);
  EXPECT_EQ(s.view->row_count(), 4u);
  EXPECT_EQ(s.filtered->col_count(), 0u);
}

TEST(HeaderRowRequest, ValuesThatAreNoRowNumberMeanTheFilesHeader) {
  for (const char* value : {"-1", "1.5", "2.0", "\"2\"", "null", "true", "[1]", "-0", "1e0"}) {
    Processor p = loaded(people());
    JsonValue reply = send(p, std::string(R"({"header_row":)") + value + "}");
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "columns", "stats", "data_preview"})) << value;
    EXPECT_EQ(reply["columns"], JsonValue({"A", "B", "C", "D"})) << value;
    EXPECT_EQ(reply["stats"], JsonValue({4, 4})) << value;
    EXPECT_EQ(p.df->header_row, 0u) << value;
  }
}

// Fields hold one table until one of them changes: a change to base never
// shows in orig, in the view it shared, or in a stored result.
TEST(DfState, AChangeToBaseShowsInNoOtherField) {
  const char* changes[] = {
      R"({"adding_new_column_one":"E","new_column_value":"k"})",
      R"({"adding_new_column_one":"E","filter_terms":{"from_col":"from_columns","populate_cols":["A","B"],"col_seperator":"-"}})",
      R"({"adding_new_column_one":"A","new_column_value":"k"})",
  };
  for (const char* change : changes) {
    Processor p = loaded(people());
    send(p, R"({"apply_sql_builder":true})");  // grouped: every row
    send(p, R"({"switch_preview":"filtered"})");  // no filter result: the view is base
    ASSERT_TRUE(p.df->view.same_as(p.df->base));
    const Table before = people();
    ASSERT_EQ(send(p, change)["status"], "ok") << change;
    EXPECT_NE(p.df->base->to_rows(), before.to_rows()) << change;
    for (const Table* t : {&*p.df->orig, &*p.df->view, &*p.df->grouped}) {
      EXPECT_EQ(t->columns, before.columns) << change;
      EXPECT_EQ(t->to_rows(), before.to_rows()) << change;
    }
  }
}

// A header row taken and given back leaves base as orig itself; changing it
// then still copies.
TEST(DfState, HeaderRowGivenBackSharesOrig) {
  DfState s = DfState::from_loaded_table(people());
  s.set_header_row(1);
  EXPECT_FALSE(s.base.same_as(s.orig));
  s.set_header_row(0);
  EXPECT_TRUE(s.base.same_as(s.orig) && s.view.same_as(s.orig));
  s.base.edit().add_const_column("E", "k");
  EXPECT_EQ(s.orig->columns, people().columns);
  EXPECT_EQ(s.view->columns, people().columns);
}

TEST(HeaderRowRequest, ReplyShowsTheNewView) {
  Processor p = loaded(people());
  JsonValue reply = send(p, R"({"header_row":1})");
  EXPECT_EQ(reply["columns"], JsonValue({"Name", "Unnamed1", "Unnamed2", "Name_1"}));
  EXPECT_EQ(reply["stats"], JsonValue({3, 4}));
  EXPECT_EQ(reply["data_preview"]["rows"][0],
            JsonValue::parse(R"({"Name":"ann","Unnamed1":1,"Unnamed2":true,"Name_1":null})"));
}

TEST(SelectedColumnsRequest, Cases) {
  struct Case {
    const char* value;
    JsonValue expected_selection;  // null: failure
    const char* message;
  };
  const Case cases[] = {
      {R"(["D","A"])", JsonValue({"D", "A"}), ""},
      {R"(["A",3,null])", JsonValue({"A"}), ""},
      {R"([])", JsonValue::array(), ""},
      {R"([3,null])", JsonValue::array(), ""},
      {R"(["a"])", nullptr, "Columns does not match!"},
      {R"(["A","Z"])", nullptr, "Columns does not match!"},
      {R"("A")", nullptr, "selected_columns must be an array"},
      {R"(null)", nullptr, "selected_columns must be an array"},
      {R"({"A":1})", nullptr, "selected_columns must be an array"},
  };
  for (const Case& c : cases) {
    Processor p = loaded(people());
    JsonValue reply = send(p, std::string(R"({"selected_columns":)") + c.value + "}");
    if (c.expected_selection.is_null()) {
      EXPECT_EQ(reply, failure(c.message)) << c.value;
      EXPECT_EQ(p.df->view->col_count(), 4u);
      EXPECT_FALSE(p.df->filtered);
      continue;
    }
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "selected_columns", "stats", "data_preview"}));
    EXPECT_EQ(reply["selected_columns"], c.expected_selection) << c.value;
    EXPECT_EQ(reply["stats"], JsonValue({4, c.expected_selection.size()})) << c.value;
    EXPECT_EQ(reply["data_preview"]["columns"], c.expected_selection) << c.value;
  }
}

TEST(SelectedColumnsRequest, NamesOnlyTheGroupedViewHasDoNotMatch) {
  Processor p = loaded(people());
  p.df->view = make_table({"total"}, {{"1"}});
  p.df->grouped = p.df->view;
  EXPECT_EQ(send(p, R"({"selected_columns":["total"]})"), failure("Columns does not match!"));
}

TEST(SelectedColumnsRequest, EmptySelectionPreviewsOneEmptyObjectPerRow) {
  Processor p = loaded(people());
  JsonValue reply = send(p, R"({"selected_columns":[]})");
  EXPECT_EQ(reply["data_preview"], JsonValue::parse(R"({"columns":[],"rows":[{},{},{},{}]})"));
}

}  // namespace
}  // namespace tavlin::processor

namespace tavlin::processor {
namespace {

// Tables a state holds count against the budget until they are dropped; a
// copy that would not fit beside them fails and leaves the fields as they were.
TEST(DfState, HeldTablesAndCopiesCountAgainstTheBudget) {
  // Distinct values: the columns hold their cells, a copy holds copies of them.
  constexpr size_t kRows = 400000;
  const Table t = testing::numbered_table(kRows);
  ASSERT_FALSE(t.column(0).coded());
  const uint64_t whole = testing::counted_size([&] { return t.clone(); });
  const uint64_t one = testing::counted_size([&] { return t.select_cols({"id"}); });
  ASSERT_GE(whole, kRows * 2 * sizeof(Cell));
  const int64_t before = budget::counted_bytes();
  budget::ScopedLimit limit(before + whole + one + (uint64_t{1} << 20));
  {
    DfState s = DfState::from_loaded_table(testing::numbered_table(kRows));
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - before), static_cast<double>(whole), 1 << 20);
    // Adding a column to base would copy all of orig: refused, nothing changed.
    EXPECT_THROW(s.base.edit(), std::bad_alloc);
    EXPECT_TRUE(s.base.same_as(s.orig));
    EXPECT_THROW(s.set_header_row(1), std::bad_alloc);
    EXPECT_EQ(s.base->columns, (std::vector<std::string>{"id", "name"}));
    EXPECT_TRUE(s.view.same_as(s.orig));
    // A selection of one column just fits.
    s.apply_sel_cols({"id"});
    EXPECT_EQ(s.view->col_count(), 1u);
    // The view shares it with the filtered result: a change to both copies nothing.
    EXPECT_THROW(s.view.edit(), std::bad_alloc);
    EXPECT_TRUE(s.view.same_as(s.filtered));
    EXPECT_EQ(s.view.writable(2).get(), &*s.view);
  }
  EXPECT_NEAR(static_cast<double>(budget::counted_bytes()), static_cast<double>(before), 1 << 20);
}

// Long texts are counted where they are made, once however many copies of a
// table share them; a text a column holds once (its rows repeat it) counts
// once. (Other threads' batches blur the figures by up to a megabyte.)
TEST(DfState, LongTextsCountOnce) {
  constexpr uint64_t kTexts = 4000, kLength = 1000, kBlur = 1 << 20;
  for (bool repeated : {false, true}) {
    const int64_t before = budget::counted_bytes();
    std::optional<DfState> s;
    {
      std::vector<Row> rows;
      for (uint64_t i = 0; i < kTexts; ++i)
        rows.push_back({Cell::string(std::string(kLength, 'x') + (repeated ? "" : std::to_string(i)))});
      s = DfState::from_loaded_table(Table::from_rows({"long"}, rows));
    }
    const int64_t loaded = budget::counted_bytes() - before;
    if (repeated) EXPECT_LT(loaded, static_cast<int64_t>(kBlur));
    else EXPECT_GT(loaded, static_cast<int64_t>(kTexts * kLength));
    s->base.edit();  // a copy of the codes: the texts are shared
    EXPECT_LT(budget::counted_bytes() - before - loaded, static_cast<int64_t>(kBlur)) << repeated;
    s.reset();
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - before), 0.0, kBlur) << repeated;
  }
}

}  // namespace
}  // namespace tavlin::processor

namespace tavlin::processor {
namespace {

// Under a budget with room for a little more than the loaded table, every
// request that makes or grows a table either fits or answers "Out of memory"
// with the state as it was: the same tables, shared as before, and the same
// bytes counted. Dropping the state gives its bytes back. The budgets leave
// room for a third of a copy of the table, and for a copy but not the column
// a request adds to it.
TEST(DfState, RequestsUnderASmallBudgetFitOrLeaveTheStateAsItWas) {
  constexpr size_t kRows = 200000;
  const int64_t before = budget::counted_bytes();
  const uint64_t whole = testing::counted_size([] { return testing::numbered_table(kRows); });
  const char* requests[] = {
      R"({"adding_new_column_one":"c","new_column_value":"yes"})",
      R"({"adding_new_column_one":"j","filter_terms":{"from_col":"from_columns","populate_cols":["name","id"]}})",
      R"({"adding_new_column_one":"k","filter_terms":{"from_col":"from_columns","populate_cols":["id","id"],
          "from_cols_mode":"calculate","calc_ops":["+"]}})",
      R"({"convert_col_type":"id","target_type":"text"})",
      R"({"selected_columns":["name"]})",
      R"({"apply_filter_set":[{"column":"id","name":"None","value":"","sort":"DSC"}]})",
      R"({"apply_sql_builder":true,"group_by":["name"],"result_cols":[],"conditions":[],"having":[],"order_by":[]})",
      R"({"apply_filter_set":[{"column":"name","name":"only contains","value":"9","sort":"None"}]})",
      R"({"apply_sql_builder":true,"group_by":[],"result_cols":[],"conditions":[],"having":[],
          "order_by":[{"column":"name","direction":"DESC"}]})",
      R"({"apply_sql_builder":true,"group_by":["id"],"result_cols":[{"id":"1","agg":"Concatenate","column":"name",
          "name":""}],"conditions":[],"having":[],"order_by":[]})",
      R"({"header_row":2})",  // last: it renames the columns the others name
  };
  // Which fields hold one table.
  auto sharing = [](const DfState& df) {
    return std::vector<bool>{df.base.same_as(df.orig), df.view.same_as(df.orig), df.view.same_as(df.base)};
  };
  // Each thread may hold back up to a batch of its count.
  const double slack = static_cast<double>(budget::kBatchBytes * (parallel_threads() + 1));
  for (uint64_t extra : {whole / 3, whole + whole / 16}) {
    std::optional<Processor> p;
    p.emplace(testing::loaded(testing::numbered_table(kRows)));
    budget::ScopedLimit limit(budget::counted_bytes() + extra);
    bool refused = false;
    for (const char* r : requests) {
      const std::string state = p->process(R"({"get_full_preview":true})") + p->process(R"({"get_col_types":true})");
      const std::vector<bool> shared = sharing(*p->df);
      const int64_t counted = budget::counted_bytes();
      JsonValue reply = testing::send(*p, r);
      if (reply["status"] == "ok") continue;
      refused = true;
      EXPECT_EQ(reply, testing::failure("Out of memory")) << r;
      EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - counted), 0.0, slack) << extra << r;
      EXPECT_EQ(sharing(*p->df), shared) << extra << r;
      EXPECT_EQ(p->process(R"({"get_full_preview":true})") + p->process(R"({"get_col_types":true})"), state) << r;
    }
    EXPECT_TRUE(refused) << extra;
    p.reset();
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - before), 0.0, 1 << 20);
  }
}

}  // namespace
}  // namespace tavlin::processor
