#include <gtest/gtest.h>

#include "filters/apply.h"
#include "filters/sort.h"
#include "table_fixture.h"

// Filters work per dictionary code on coded columns: the results must be the
// ones the same cells give when held plain, also for rows that share a bigger
// dictionary and for rows past a column's stored end.
namespace tavlin::filters {
namespace {

using testing::rows_json;

constexpr size_t kRows = 200;

// Columns F (a value in every row), C (mixed kinds, repeats, nulls, blank
// texts) and N (numbers and numeric texts); the last rows hold only F.
std::vector<Row> pooled_rows() {
  const std::vector<Cell> c_pool = {
      Cell::string("apple"), Cell::string("Apple "), Cell::string("banana"), Cell::uint(12),
      Cell::string("12"),    Cell::real(3.5),        Cell::string("2024-01-02"), Cell::string(""),
      Cell(),                Cell::string("x,y"),    Cell::boolean(true),   Cell::string("pineapple")};
  const std::vector<Cell> n_pool = {Cell::uint(1),   Cell::string("2"), Cell::real(2.5), Cell::string("  3 "),
                                    Cell(),          Cell::string(""),  Cell::uint(1000), Cell::string("-4"),
                                    Cell::integer(-4)};
  const std::vector<Cell> f_pool = {Cell::string("aa"), Cell::string("ab"), Cell::string("ba")};
  std::vector<Row> rows;
  for (size_t i = 0; i < kRows; ++i) {
    if (i + 5 >= kRows) {
      rows.push_back({f_pool[i % 3]});
      continue;
    }
    rows.push_back({f_pool[i % 3], c_pool[(i * 7) % c_pool.size()], n_pool[(i * 5) % n_pool.size()]});
  }
  return rows;
}

const std::vector<std::string> kNames = {"F", "C", "N"};

// The pooled rows as built (coded), held plain, and as the later rows of a
// table whose first rows fill the dictionaries with values no kept row uses
// (few: still worked per code; many: worked per row).
std::vector<std::pair<const char*, Table>> variants() {
  std::vector<std::pair<const char*, Table>> out;
  const auto rows = pooled_rows();
  out.emplace_back("coded", Table::from_rows(kNames, rows));
  Table plain(kNames, kRows);
  for (size_t c = 0; c < kNames.size(); ++c) {
    std::vector<Cell> cells;
    for (const Row& r : rows) cells.push_back(r[c]);
    plain.put_column(c, Column(std::move(cells)));
  }
  out.emplace_back("plain", std::move(plain));
  for (size_t extra : {size_t{40}, size_t{600}}) {
    std::vector<Row> all;
    for (size_t i = 0; i < extra; ++i) {
      const Cell u = Cell::string("unused " + std::to_string(i));
      all.push_back({u, u, u});
    }
    all.insert(all.end(), rows.begin(), rows.end());
    out.emplace_back(extra == 40 ? "shared small" : "shared large",
                     Table::from_rows(kNames, all).slice_rows(extra, extra + kRows));
  }
  return out;
}

TEST(CodedColumns, FiltersGiveTheResultsOfPlainCells) {
  auto tables = variants();
  ASSERT_TRUE(tables[0].second.column(1).coded());
  ASSERT_FALSE(tables[1].second.column(1).coded());
  ASSERT_TRUE(tables[2].second.column(1).coded());
  ASSERT_TRUE(tables[3].second.column(1).coded());
  EXPECT_LE(tables[2].second.column(1).dictionary().size(), tables[2].second.column(1).stored());
  EXPECT_GT(tables[3].second.column(1).dictionary().size(), tables[3].second.column(1).stored());
  for (const auto& [label, t] : tables) ASSERT_EQ(rows_json(t), rows_json(tables[1].second)) << label;

  struct Call {
    const char* name;
    const char* column;
    Terms terms;
    std::optional<std::vector<ReplacePair>> pairs;
  } calls[] = {
      {"is exactly", "C", {"apple"}, {}},
      {"not exactly", "C", {"APPLE", "12"}, {}},
      {"starts with", "C", {"a"}, {}},
      {"not ends with", "C", {"2"}, {}},
      {"only contains", "C", {"an"}, {}},
      {"delete contains", "C", {"PP"}, {}},
      {"is in", "C", {"12", "banana", ""}, {}},
      {"not in", "N", {"2", "3", "-4"}, {}},
      {"= equals", "N", {"2"}, {}},
      {"!= not equals", "C", {"12"}, {}},
      {"< less than", "C", {"2024-01-03"}, {}},
      {">= greater or equals", "N", {"2.5"}, {}},
      {"delete duplicates", "C", {}, {}},
      {"delete all if duplicates", "N", {}, {}},
      {"delete empty cells", "C", {}, {}},
      {"delete non-empty cells", "N", {}, {}},
      {"replace", "C", {}, std::vector<ReplacePair>{{"a", "o"}}},
      {"replace", "F", {}, std::vector<ReplacePair>{{"a", "$0$0"}}},
      {"char extract", "C", {"first:2"}, {}},
      {"char extract", "F", {"last:1"}, {}},
      {"math", "N", {"*2"}, {}},
      {"math", "C", {"+1"}, {}},
      {"convert", "N", {}, {}},
      {"concat_columns", "", {"F", "C", "N"}, {}},
  };
  const JsonValue input = rows_json(tables[1].second);
  for (const auto& c : calls) {
    for (const auto& target : {std::optional<std::string>(), std::optional<std::string>("Out"),
                               std::optional<std::string>("F")}) {
      const std::string what = std::string(c.name) + " " + c.column + " -> " + target.value_or("-");
      const Table expect = apply_filter(tables[1].second, c.name, c.column, c.terms, c.pairs, target, "y", "n");
      for (const auto& [label, t] : tables) {
        const Table out = apply_filter(t, c.name, c.column, c.terms, c.pairs, target, "y", "n");
        EXPECT_EQ(out.columns, expect.columns) << what << " " << label;
        EXPECT_EQ(rows_json(out), rows_json(expect)) << what << " " << label;
        Table copy = t;
        const Table owned = apply_filter(std::move(copy), c.name, c.column, c.terms, c.pairs, target, "y", "n");
        EXPECT_EQ(rows_json(owned), rows_json(expect)) << what << " " << label << " owned";
        // The input (and the dictionaries its copies share) is left as it was.
        EXPECT_EQ(rows_json(t), input) << what << " " << label;
      }
    }
  }
}

TEST(CodedColumns, RewritesPerCodeGiveTheCellsOfEveryRow) {
  // A column whose every row holds a value keeps its codes; one with nulls
  // and a shorter stored end writes the rewrite's text there too.
  const Table t = Table::from_rows({"F", "C"}, {{Cell::string("ab"), Cell::string("a")},
                                                {Cell::string("ab"), Cell()},
                                                {Cell::string("b"), Cell::string("a")},
                                                {Cell::string("ab")}});
  Table out = apply_filter(t, "replace", "F", {}, std::vector<ReplacePair>{{"a", "x"}}, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["xb", "a"], ["xb", null], ["b", "a"], ["xb", null]])"));
  out = apply_filter(t, "replace", "C", {}, std::vector<ReplacePair>{{"a", "x"}}, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["ab", "x"], ["ab", ""], ["b", "x"], ["ab", ""]])"));
  out = apply_filter(t, "math", "C", {"*2"}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), rows_json(t));
}

TEST(CodedColumns, SortMatchesPlainCells) {
  auto tables = variants();
  for (const char* col : {"C", "N", "F"}) {
    for (bool asc : {true, false}) {
      const JsonValue expect = rows_json(sort_column(tables[1].second, col, asc));
      for (const auto& [label, t] : tables)
        EXPECT_EQ(rows_json(sort_column(t, col, asc)), expect) << col << " " << asc << " " << label;
    }
  }
}

}  // namespace
}  // namespace tavlin::filters
