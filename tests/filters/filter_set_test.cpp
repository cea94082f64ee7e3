/*
 * Pins how the text of a filter value is split into terms or replace pairs, and how a JSON list of
 * filter entries is replayed on a table. Each entry names a column, a filter, a value and
 * optionally a sort. The entries run in list order and change the same table in place, so every
 * step works on the rows, cells and order left by the one before.
 */
#include <gtest/gtest.h>

#include "filters/filter_set.h"
#include "filters/filter_value.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::make_table;
using testing::rows_json;

// There is one part more than there are separators, and empty parts are kept: "a," gives "a" and
// "", and an empty input gives a single empty part. Trimming also removes the no-break space and
// the wide space U+3000.
TEST(FilterValue, SplitTrimmed) {
  struct Case {
    const char* in;
    std::vector<std::string> out;
  } cases[] = {
      {"a, b ,c", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {""}},
      {" , ", {"", ""}},
      {"\u00a0x\u3000", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_trimmed(c.in, ','), c.out) << c.in;
}

// Pairs are separated by commas and split at their first colon, so "a:b:c" replaces "a" with
// "b:c". A piece without a colon or with a blank left side is dropped, while "x:" is kept and
// replaces "x" with nothing.
TEST(FilterValue, ReplacePairs) {
  struct Case {
    const char* in;
    std::vector<ReplacePair> out;
  } cases[] = {
      {"a:b, c : d", {{"a", "b"}, {"c", "d"}}},
      {"x:", {{"x", ""}}},
      {":x", {}},
      {"a:b:c", {{"a", "b:c"}}},
      {"a:b, c", {{"a", "b"}}},
      {"", {}},
      {" : ,y:z", {{"y", "z"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_replace_pairs(c.in), c.out) << c.in;
}

// Price mixes numeric texts, integers and a null, and "NYC" and "nyc" differ only in case, so the
// replay cases can show how sorting and replacing treat them.
Table prices() {
  return make_table({"Name", "Price", "City"},
                    R"([["apple", "12", "NYC"], ["axe", 5, "LA"], ["ape", "30", "Paris"],
                        ["bee", null, "Rome"], ["able", 11, "nyc"]])");
}

JsonValue entries(const char* json) { return JsonValue::parse(json); }

// A blank or "None" name applies no filter but still sorts. Sorting Price turns "12" into 12.0 and
// puts null last. "ASC" sorts ascending, while "DSC" and also the lower-case "asc" come out
// descending. An empty value leaves "starts with" without effect, but "is in" then keeps no row,
// since no city is blank. List items that are not objects are skipped.
TEST(FilterSet, Replays) {
  struct Case {
    const char* entries;
    const char* column;
    const char* expect;
  } cases[] = {
      {"[]", "Name", R"(["apple", "axe", "ape", "bee", "able"])"},
      {R"([{"column": "Price", "name": "None", "value": "", "sort": "ASC"}])", "Price",
       R"([5, 11, 12.0, 30.0, null])"},
      {R"([{"column": "Price", "name": "> greater than", "value": "10", "sort": "DSC"}])", "Name",
       R"(["ape", "apple", "able"])"},
      {R"([{"column": "Price", "name": "", "value": "10", "sort": "ASC"}])", "Name",
       R"(["axe", "able", "apple", "ape", "bee"])"},
      {R"([{"column": "Price", "name": "None", "sort": null}])", "Name",
       R"(["apple", "axe", "ape", "bee", "able"])"},
      {R"([{"column": "Name", "name": "starts with", "value": "a"},
           {"column": "Name", "name": "ends with", "value": "e"}])", "Name",
       R"(["apple", "axe", "ape", "able"])"},
      {R"([{"column": "City", "name": "replace", "value": "NYC:New York, LA : Los Angeles"}])", "City",
       R"(["New York", "Los Angeles", "Paris", "Rome", "New York"])"},
      {R"([{"column": "City", "name": "is in", "value": "Paris ,Rome"}])", "City", R"(["Paris", "Rome"])"},
      {R"([{"column": "City", "name": "is in", "value": ""}])", "City", "[]"},
      {R"([{"column": "City", "name": "starts with", "value": ""}])", "City",
       R"(["NYC", "LA", "Paris", "Rome", "nyc"])"},
      {R"([5, "x", null])", "Name", R"(["apple", "axe", "ape", "bee", "able"])"},
      {R"([{"column": "Name", "name": "none", "sort": "asc"}])", "Name",
       R"(["bee", "axe", "apple", "ape", "able"])"},
      // Later entries see the rows and order that earlier ones left.
      {R"([{"column": "Name", "name": "None", "sort": "ASC"},
           {"column": "City", "name": "delete duplicates", "value": ""},
           {"column": "Price", "name": "math", "value": "*2"},
           {"column": "Name", "name": "char extract", "value": "first:2", "sort": "DSC"}])", "Name",
       R"(["be", "ax", "ap", "ap", "ab"])"},
  };
  for (const auto& c : cases) {
    // The replay edits its argument, so each case needs a new table.
    Table t = prices();
    processor::apply_filters_to_table(t, entries(c.entries));
    EXPECT_EQ(t.columns, prices().columns);
    EXPECT_EQ(column_json(t, c.column), JsonValue::parse(c.expect)) << c.entries;
  }
}

// The prices 12, 5, 30 and 11 become 2, 0, 0 and 1, and the null stays null. The second entry then
// drops both zeros, and "bee" passes because null is not equal to 0.
TEST(FilterSet, MathAfterSortUsesConvertedNumbers) {
  Table t = prices();
  processor::apply_filters_to_table(t, entries(R"([
      {"column": "Price", "name": "math", "value": "mod 5", "sort": "ASC"},
      {"column": "Price", "name": "!= not equals", "value": "0"}])"));
  EXPECT_EQ(rows_json(t), JsonValue::parse(R"([["able", 1.0, "nyc"], ["apple", 2.0, "NYC"],
      ["bee", null, "Rome"]])"));
}

// A single entry object is not treated as a list of one: the table must stay as it was.
TEST(FilterSet, NonArrayDoesNothing) {
  Table t = prices();
  processor::apply_filters_to_table(t, JsonValue::parse(R"({"column": "Name", "name": "is in"})"));
  EXPECT_EQ(rows_json(t), rows_json(prices()));
}

}  // namespace
}  // namespace tavlin::filters
