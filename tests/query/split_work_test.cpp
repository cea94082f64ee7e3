// Grouping, pivoting and filtering split over row slices and group parts give
// the one-slice, one-part result exactly, whatever the split; and the steps
// give the same result whether a column is held as dictionary codes or plain.
#include <gtest/gtest.h>

#include <cstdint>

#include "processor/query/conditions.h"
#include "processor/query/group_table.h"
#include "processor/query/order.h"
#include "processor/query/pivot_table.h"
#include "query/query_fixture.h"

using namespace tavlin;
using namespace tavlin::processor;
using namespace qtest;

namespace {

// Keys that share texts across cell types (1 and "1", null and ""), and values
// whose float sums depend on the order of addition.
Table mixed_table(size_t rows) {
  const Cell keys[] = {S("a"), U(1), S("1"), N(), S(""), S("b"), F(2.5)};
  const Cell pivots[] = {S("x | y"), S("x"), S("p"), N(), U(3), S("3")};
  const Cell seconds[] = {S("z"), S("y | z"), S(""), S("q")};
  // In doubles 1e16 + 0.1 - 1e16 is 0 but 1e16 - 1e16 + 0.1 is 0.1, so a Sum that adds slices in
  // another order gives another result.
  const Cell values[] = {F(1e16), F(0.1), F(-1e16), S("2.5"), N(), S("abc"), F(0.3), I(-7), S("nan"), U(3)};
  std::vector<Row> table_rows;
  uint64_t x = 12345;
  auto next = [&](size_t m) {
    // The fixed start and unsigned wrap-around make the same table on every run. The shift drops
    // the low bits, which in such a generator repeat in short cycles.
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((x >> 33) % m);
  };
  for (size_t r = 0; r < rows; ++r) {
    // Braced initializers are evaluated left to right, so the calls to next, and with them the
    // table, come in a fixed order.
    Row row = {keys[next(std::size(keys))], pivots[next(std::size(pivots))], seconds[next(std::size(seconds))],
               values[next(std::size(values))], values[next(std::size(values))]};
    // Keeps K, P and Q; V and W then read null, from row 5 on in steps of 11.
    if (r % 11 == 5) row.resize_stored(3);  // a short row reads null
    table_rows.push_back(std::move(row));
  }
  return make_table({"K", "P", "Q", "V", "W"}, table_rows);
}

// First, Last and Concatenate depend on row order, Sum, Average and Std Dev on the order of
// addition, and the distinct ones on values shared between slices, so a wrong merge of parts shows
// up.
const char* kAllAggs = R"([
  {"agg":"Sum","column":"V"},{"agg":"Count","column":"V"},{"agg":"First","column":"W"},
  {"agg":"Last","column":"W"},{"agg":"Median","column":"V"},{"agg":"Average","column":"W"},
  {"agg":"Minimum","column":"V"},{"agg":"Maximum","column":"W"},{"agg":"Std Dev","column":"V"},
  {"agg":"Concatenate","column":"W"},{"agg":"Distinct Count","column":"V"},
  {"agg":"Concatenate Distinct","column":"V"}])";

// The reference: one slice holds every row and one part holds every group.
const GroupingPlan kOneThread{SIZE_MAX, 1};

std::vector<GroupingPlan> splits(size_t rows) {
  std::vector<GroupingPlan> plans;
  // Covers single rows, a last row left over and a slice larger than the table. For 1 row, rows -
  // 1 is a slice size of 0, and for 0 rows it wraps to SIZE_MAX; the steps have to take both.
  for (size_t slice : {size_t{1}, size_t{2}, size_t{7}, rows - 1, rows + 1})
    for (size_t parts : {size_t{1}, size_t{3}, size_t{0}}) plans.push_back({slice, parts});
  return plans;
}

std::string fail_or(const Result<Table>& r) { return r.ok() ? "" : r.error().message(); }

}  // namespace

TEST(SplitWork, GroupingMatchesOneThread) {
  const auto specs = J(kAllAggs);
  for (size_t rows : {0, 1, 2, 40, 157}) {
    const Table t = mixed_table(rows);
    // The last list names the keys in another order than the table does, so mixing up column
    // positions would show.
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"K"}, {"K", "P"}, {"Q", "K", "P"}}) {
      auto want = group_table(t, keys, specs, kOneThread);
      ASSERT_TRUE(want.ok()) << fail_or(want);
      for (const GroupingPlan& plan : splits(rows)) {
        auto got = group_table(t, keys, specs, plan);
        ASSERT_TRUE(got.ok()) << fail_or(got);
        EXPECT_EQ(got.value().columns, want.value().columns);
        EXPECT_EQ(typed_rows(got.value()), typed_rows(want.value()))
            << rows << " rows, slices of " << plan.slice_rows << ", " << plan.parts << " parts";
      }
    }
  }
}

TEST(SplitWork, PivotMatchesOneThread) {
  // "x | y" then "z" and "x" then "y | z" join to the same key text.
  const auto specs = J(kAllAggs);
  const auto one_spec = J(R"([{"agg":"Sum","column":"V"}])");
  const auto sorts = J(R"([{"column":"Q","direction":"DESC"},{"column":"P","direction":"ASC"}])");
  for (size_t rows : {0, 1, 3, 64, 157}) {
    const Table t = mixed_table(rows);
    // With one spec the headers are the bare key text, with several they also carry the spec, so
    // both ways of naming are run.
    for (const auto* s : {&specs, &one_spec}) {
      for (bool sorted : {false, true}) {
        std::span<const JsonValue> piv_sorts = sorted ? std::span<const JsonValue>(sorts) : std::span<const JsonValue>();
        auto want = pivot_table(t, {"K"}, {"P", "Q"}, piv_sorts, *s, kOneThread);
        ASSERT_TRUE(want.ok()) << fail_or(want);
        for (const GroupingPlan& plan : splits(rows)) {
          auto got = pivot_table(t, {"K"}, {"P", "Q"}, piv_sorts, *s, plan);
          ASSERT_TRUE(got.ok()) << fail_or(got);
          EXPECT_EQ(got.value().columns, want.value().columns);
          EXPECT_EQ(typed_rows(got.value()), typed_rows(want.value()))
              << rows << " rows, slices of " << plan.slice_rows << ", " << plan.parts << " parts";
        }
      }
    }
  }
}

TEST(SplitWork, FilterMatchesRetainingRows) {
  const auto conds = J(R"([{"column":"V","op":">","value":"0"},{"column":"K","op":"=","value":"1","join":"OR"},
                           {"column":"W","op":"IS NOT EMPTY","join":"AND"}])");
  for (size_t rows : {0, 1, 2, 40, 157}) {
    const Table t = mixed_table(rows);
    // The in-place filter is the reference, run on a clone because filter_table still has to read
    // the untouched t.
    Table want = t.clone();
    ASSERT_TRUE(apply_sql_conditions(want, conds).ok());
    // For 0 rows this includes a slice size of 0. The last size is larger than any table here, so
    // one slice takes it all.
    for (size_t slice : {size_t{1}, size_t{3}, rows, rows + 1, size_t{1} << 16}) {
      auto got = filter_table(t, conds, slice);
      ASSERT_TRUE(got.ok()) << fail_or(got);
      EXPECT_EQ(got.value().columns, t.columns);
      EXPECT_EQ(typed_rows(got.value()), typed_rows(want)) << rows << " rows, slices of " << slice;
    }
  }
}

TEST(SplitWork, FilterWithoutEntriesKeepsEveryRowAndMissingColumnFails) {
  const Table t = mixed_table(9);
  auto all = filter_table(t, {});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(typed_rows(all.value()), typed_rows(t));

  auto missing = filter_table(t, J(R"([{"column":"V","op":">","value":"0"},{"column":"Nope","op":"="}])"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Condition column not found: Nope");
}

namespace {

// Keys that repeat as texts and as numbers, and values with many distinct
// numbers and texts.
Table many_values_table() {
  std::vector<Row> rows;
  for (uint64_t r = 0; r < 600; ++r) {
    // 150 is even, so k has the parity of r: odd keys are numbers, even ones texts, and each
    // occurs four times.
    const uint64_t k = r % 150;
    rows.push_back({r % 2 ? U(k) : S(std::to_string(k).c_str()), U(r % 7),
                    r % 9 == 4 ? S("x") : F(static_cast<double>(r % 170) * 0.25),
                    r % 13 == 0 ? N() : S(std::to_string(r % 190).c_str())});
  }
  return make_table({"K", "P", "V", "W"}, rows);
}

// The rows and columns of every step over the table, as typed texts.
std::vector<std::vector<std::string>> step_results(const Table& t) {
  const auto specs = J(kAllAggs);
  const auto conds = J(R"([{"column":"V","op":">","value":"10"},{"column":"K","op":"IN","value":"1, 7","join":"OR"},
                           {"column":"W","op":"LIKE","value":"1","join":"AND"}])");
  std::vector<std::vector<std::string>> out;
  auto add = [&](const Result<Table>& r) {
    // An ASSERT returns only from the function it stands in, here the lambda, so later steps still
    // run and a failed one adds nothing to out.
    ASSERT_TRUE(r.ok()) << fail_or(r);
    out.push_back(r.value().columns);
    out.push_back(typed_rows(r.value()));
  };
  add(group_table(t, {"K"}, specs, kOneThread));
  add(group_table(t, {"P", "K"}, specs, GroupingPlan{3, 0}));
  add(pivot_table(t, {"P"}, {"K"}, J(R"([{"column":"K","direction":"DESC"}])"), specs, GroupingPlan{5, 2}));
  add(filter_table(t, conds, 1));
  add(filter_table(t, conds));
  // This step and the next work in place, so each gets its own clone of t.
  Table kept = t.clone();
  EXPECT_TRUE(apply_sql_conditions(kept, conds).ok());
  out.push_back(typed_rows(kept));
  Table sorted = t.clone();
  EXPECT_TRUE(apply_sql_order(sorted, J(R"([{"column":"W","direction":"DESC"},{"column":"V"}])")).ok());
  out.push_back(typed_rows(sorted));
  return out;
}

}  // namespace

TEST(SplitWork, CodedColumnsMatchPlainCells) {
  const Table many = many_values_table();
  // A few rows cut from a larger table share its far larger dictionaries.
  const Table cut = many.slice_rows(100, 110);
  // Without codes here the comparison below would set plain against plain and prove nothing.
  ASSERT_TRUE(cut.column(0).coded());
  // Most dictionary entries belong to no row of the cut, so a step that walks the dictionary must
  // not turn them into groups or keys.
  ASSERT_GT(cut.column(0).dictionary().size(), 10 * cut.row_count());
  for (const Table* t : {&many, &cut}) {
    const Table plain = plain_copy(*t);
    ASSERT_FALSE(plain.column(0).coded());
    EXPECT_EQ(step_results(*t), step_results(plain)) << t->row_count() << " rows";
  }
  const Table mixed = mixed_table(157);
  EXPECT_EQ(step_results(mixed), step_results(plain_copy(mixed)));
}
