// Grouping, pivoting and filtering split over row slices and group parts give
// the one-slice, one-part result exactly, whatever the split.
#include <gtest/gtest.h>

#include <cstdint>

#include "processor/query/conditions.h"
#include "processor/query/group_table.h"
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
  const Cell values[] = {F(1e16), F(0.1), F(-1e16), S("2.5"), N(), S("abc"), F(0.3), I(-7), S("nan"), U(3)};
  Table t = make_table({"K", "P", "Q", "V", "W"}, {});
  uint64_t x = 12345;
  auto next = [&](size_t m) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((x >> 33) % m);
  };
  for (size_t r = 0; r < rows; ++r) {
    Row row = {keys[next(std::size(keys))], pivots[next(std::size(pivots))], seconds[next(std::size(seconds))],
               values[next(std::size(values))], values[next(std::size(values))]};
    if (r % 11 == 5) row.resize_stored(3);  // a short row reads null
    t.rows.push_back(std::move(row));
  }
  return t;
}

const char* kAllAggs = R"([
  {"agg":"Sum","column":"V"},{"agg":"Count","column":"V"},{"agg":"First","column":"W"},
  {"agg":"Last","column":"W"},{"agg":"Median","column":"V"},{"agg":"Average","column":"W"},
  {"agg":"Minimum","column":"V"},{"agg":"Maximum","column":"W"},{"agg":"Std Dev","column":"V"},
  {"agg":"Concatenate","column":"W"},{"agg":"Distinct Count","column":"V"},
  {"agg":"Concatenate Distinct","column":"V"}])";

const GroupingPlan kOneThread{SIZE_MAX, 1};

std::vector<GroupingPlan> splits(size_t rows) {
  std::vector<GroupingPlan> plans;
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
    Table want = t.clone();
    ASSERT_TRUE(apply_sql_conditions(want, conds).ok());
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
