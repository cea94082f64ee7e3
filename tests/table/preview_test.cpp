/*
 * Checks the JSON views of a table: the capped preview, plain slices of rows, and the type and
 * counts reported for a column. Small tables are compared with literal JSON text, which pins
 * member order as well as values. Large generated ones are compared with a simple recount made in
 * the test, because the answer must not depend on how the cells are stored or how the pass over
 * them is divided.
 */
#include <gtest/gtest.h>

#include <string>

#include "table/preview.h"
#include "table/table.h"

using namespace tavlin;

namespace {

// Values count from 1, so the row at index i holds n = i + 1 and the text "r" followed by the same
// number. The expected texts below rely on this.
Table numbered(size_t rows) {
  Table t;
  t.columns = {"n", "n2"};
  for (size_t i = 1; i <= rows; ++i) t.push_row({Cell::uint(i), Cell::string("r" + std::to_string(i))});
  return t;
}

}  // namespace

// Up to 20 rows are shown whole. From 21 on, the preview holds the first 10, three rows of "..."
// and the last 10, which is 23 objects, two more than a table of 21 rows has.
TEST(Preview, Caps) {
  struct Case {
    size_t rows;
    size_t objects;
  } cases[] = {{0, 0}, {1, 1}, {20, 20}, {21, 23}, {1000, 23}};
  for (const auto& c : cases) {
    JsonValue p = numbered(c.rows).preview_data();
    ASSERT_EQ(p["rows"].size(), c.objects) << c.rows;
    EXPECT_EQ(p.begin().key(), "columns");
    EXPECT_EQ(p["columns"].dump(), R"(["n","n2"])");
  }
  JsonValue p = numbered(21).preview_data();
  EXPECT_EQ(p["rows"][9].dump(), R"({"n":10,"n2":"r10"})");
  EXPECT_EQ(p["rows"][10].dump(), R"({"n":"...","n2":"..."})");
  EXPECT_EQ(p["rows"][12], p["rows"][10]);
  // Index 13 is the first row after 10 + 3 objects. The last ten of 21 rows start at row 12.
  EXPECT_EQ(p["rows"][13].dump(), R"({"n":12,"n2":"r12"})");  // row 11 is not shown
  EXPECT_EQ(p["rows"][22].dump(), R"({"n":21,"n2":"r21"})");
}

// Without columns the cap still applies: 25 rows give 23 objects, all empty, as the "..." rows
// have no names to fill either. With a repeated name the object keeps one member, at the first
// one's place but with the last one's value: "a" is 3, not 1.
TEST(Preview, NoColumnsAndRepeatedNames) {
  Table t;
  t.set_row_count(25);
  JsonValue p = t.preview_data();
  EXPECT_EQ(p.dump(), R"({"columns":[],"rows":[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})");
  Table d;
  d.columns = {"a", "b", "a", "c"};
  for (int i = 0; i < 21; ++i)
    d.push_row({Cell::integer(1), Cell::integer(2), Cell::integer(3), Cell::real(2.5)});
  p = d.preview_data();
  EXPECT_EQ(p["rows"][0].dump(), R"({"a":3,"b":2,"c":2.5})");
  EXPECT_EQ(p["rows"][10].dump(), R"({"a":"...","b":"...","c":"..."})");
}

// The count is cut to the rows that are left. Adding it to the start would wrap: 3 + SIZE_MAX is
// 2, which would lose the two rows expected here. A start at or past the end gives an empty list.
TEST(RowsToObjects, Slices) {
  Table t = numbered(5);
  struct Case {
    size_t first, count;
    const char* json;
  } cases[] = {
      {0, 2, R"([{"n":1,"n2":"r1"},{"n":2,"n2":"r2"}])"},
      {4, 100, R"([{"n":5,"n2":"r5"}])"},
      {5, 1, "[]"},
      {SIZE_MAX, SIZE_MAX, "[]"},
      {3, SIZE_MAX, R"([{"n":4,"n2":"r4"},{"n":5,"n2":"r5"}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(table::rows_to_objects(t, c.first, c.count).dump(), c.json);
  // A short row reads null past its cells; a repeated name takes the later value.
  Table d;
  d.columns = {"a", "b", "a"};
  // The first row stops before the second "a" and the second row holds a null there, so in both
  // the null replaces the 1.
  d.assign_rows({{Cell::integer(1), Cell::integer(2)}, {Cell::integer(1), Cell::integer(2), Cell()}});
  EXPECT_EQ(table::rows_to_objects(d, 0, 2).dump(), R"([{"a":null,"b":2},{"a":null,"b":2}])");
}

TEST(ColumnInfo, Counts) {
  auto info = [](std::vector<Cell> cells) {
    Table t;
    t.columns = {"c"};
    for (Cell& c : cells) t.push_row({std::move(c)});
    JsonValue plain = t.column_info("c");
    // The same cells stored once per value give the same counts.
    Table coded = Table::from_rows(t.columns, t.to_rows());
    EXPECT_EQ(coded.column_info("c"), plain);
    return plain;
  };
  // Distinct values are counted by their text, not their kind: 1, "1" and 1.0 are one value, and
  // so are true and "true", but -0.0 and 0.0 are two. Null and "" share the empty text, while " "
  // is a text of its own. All three count as null, so the first case has 3 distinct values and 3
  // nulls.
  struct Case {
    std::vector<Cell> cells;
    const char* dtype;
    uint64_t unique, nulls;
  } cases[] = {
      {{Cell(), Cell::string(""), Cell::string(" "), Cell::string("x")}, "object", 3, 3},
      {{Cell::integer(1), Cell::string("1"), Cell::real(1.0)}, "float64", 1, 0},
      {{Cell::string(" a"), Cell::string("a")}, "object", 2, 0},
      {{Cell::real(0.1), Cell::real(0.1), Cell::real(-0.0), Cell::real(0.0), Cell::integer(-5)}, "float64", 4, 0},
      {{Cell::boolean(true), Cell::string("true"), Cell::boolean(false)}, "object", 2, 0},
      {{Cell::string("2024-01-05"), Cell::string("\xE2\x80\x83")}, "datetime64[ns]", 2, 1},
      {{Cell::boolean(true)}, "bool", 1, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    JsonValue j = info(cases[i].cells);
    EXPECT_EQ(j["dtype"], cases[i].dtype) << i;
    EXPECT_EQ(j["unique_count"].get<uint64_t>(), cases[i].unique) << i;
    EXPECT_EQ(j["null_count"].get<uint64_t>(), cases[i].nulls) << i;
  }
  // Many distinct values (the set grows) and long texts.
  Table big;
  big.columns = {"c"};
  for (int i = 0; i < 50000; ++i) big.push_row({i % 2 ? Cell::integer(i / 2) : Cell::string(std::string(20, 'x') + std::to_string(i))});
  // Odd i give the integers 0 to 24999 and even i give 25000 different texts, so no two rows are
  // alike.
  EXPECT_EQ(big.column_info("c")["unique_count"].get<uint64_t>(), 50000u);
}

TEST(ColumnInfo, MemberOrderAndFixedObjects) {
  Table t;
  t.columns = {"a"};
  EXPECT_EQ(t.column_info("a").dump(),
            R"({"dtype":"bool","unique_count":0,"null_count":0,"col_filters":["is in","not in","replace",)"
            R"("delete duplicates","delete all if duplicates","delete empty cells","delete non-empty cells",)"
            R"("char extract"]})");
  // An unknown column gets a fixed object with no filters instead of an error. It differs from the
  // empty column above, which is "bool" and has filters.
  EXPECT_EQ(t.column_info("A").dump(), R"({"dtype":"object","unique_count":0,"null_count":0,"col_filters":[]})");
  // The dumped text is 0 for signed and unsigned alike, so the kind needs its own check.
  EXPECT_TRUE(t.column_info("A")["unique_count"].is_number_unsigned());
}

#include <random>
#include <unordered_set>

#include "table/col_type.h"

namespace {

// Column information read in slices on several threads must equal one plain
// pass, also when a slice boundary, a short table or a late cell decides.
TEST(ColumnInfo, SlicedPassEqualsOnePass) {
  // A fixed seed gives the same cells on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  auto mixed = [&](size_t i) -> Cell {
    switch (rng() % 12) {
      case 0: return Cell();
      case 1: return Cell::string(rng() % 2 ? "" : " \t");
      case 2: return Cell::string(std::to_string(i % 900));
      case 3: return Cell::uint(i % 1000);
      case 4: return Cell::integer(-static_cast<int64_t>(i % 50));
      case 5: return Cell::real(static_cast<double>(i % 700));
      case 6: return Cell::real(rng() % 2 ? -0.0 : 0.0);
      case 7: return Cell::real(std::ldexp(static_cast<double>(rng() % 5000), static_cast<int>(rng() % 200) - 100));
      case 8: return Cell::boolean(rng() % 2);
      case 9: return Cell::string(rng() % 2 ? "true" : "long text, never inline " + std::to_string(i % 333));
      case 10: return Cell::from_json(JsonValue::parse(rng() % 2 ? "[1,\"x\"]" : "{\"k\":null}"));
      default: return Cell::string("é" + std::to_string(i % 3000));
    }
  };
  // Row counts on both sides of 65536, and one that goes past twice that number.
  for (size_t rows : {0u, 1u, 65535u, 65536u, 65537u, 140001u}) {
    Table t;
    t.columns = {"mixed", "dates", "numeric", "bools"};
    std::vector<Row> built;
    for (size_t i = 0; i < rows; ++i) {
      Row r{mixed(i), Cell::string(i % 5 ? "2024-02-0" + std::to_string(1 + i % 9) : ""),
            Cell::string(std::to_string(i % 40) + ".5"), Cell::boolean(i % 3)};
      if (i + 1 == rows) r.set(1, Cell::string("not a date"));  // decides in the last slice
      // Reached only by the largest table: one date among number texts, far from both ends, turns
      // the column to Text.
      if (i == 70000) r.set(2, Cell::string("2024-01-01"));
      // Cuts the row to 0 to 3 cells. The last rows used here have indexes that leave 0, 1 or 2
      // when divided by 7, and 70000 leaves 0, so the deciding cells set above are never cut off.
      if (i % 7 == 3) r.resize_stored(i % 4);  // short rows read as null
      built.push_back(std::move(r));
    }
    t.assign_rows(built);
    for (size_t col = 0; col < t.columns.size(); ++col) {
      // The plain pass to compare with: a set of all cell texts and a count of empty cells, with
      // short rows read as null.
      std::unordered_set<std::string> texts;
      uint64_t nulls = 0;
      for (RowRef r : t.rows()) {
        Cell c = r[col];
        texts.insert(table::cell_as_str(c));
        nulls += table::is_empty_cell(c);
      }
      JsonValue info = t.column_info(t.columns[col]);
      SCOPED_TRACE(std::to_string(rows) + " rows, column " + t.columns[col]);
      EXPECT_EQ(info["dtype"], dtype_text(table::infer_col_type(t, col)));
      EXPECT_EQ(info["unique_count"].get<uint64_t>(), texts.size());
      EXPECT_EQ(info["null_count"].get<uint64_t>(), nulls);
    }
  }
}

// Texts longer than the counting's copy blocks, next to short ones.
TEST(ColumnInfo, TextsLongerThanACopyBlock) {
  Table t;
  t.columns = {"c"};
  const std::string a(70000, 'a'), b(200000, 'b');
  for (const std::string& s : {a, std::string("x"), b, a, std::string("y"), b, std::string("x")})
    t.push_row({Cell::string(s)});
  // Seven rows hold four texts. Each long one comes again only after others were counted, so it
  // must still be found whole.
  EXPECT_EQ(t.column_info("c")["unique_count"].get<uint64_t>(), 4u);
}

}  // namespace
