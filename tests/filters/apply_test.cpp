/*
 * Pins apply_filter and apply_mask on small tables built from JSON text. A filter is picked by its
 * name, reads one column, and then either drops rows or, when a target is given, writes one of two
 * texts per row into that column; both outcomes are checked by turning the result back into JSON.
 * The remaining cases cover filters that rewrite cells, empty tables, rows shorter than the
 * header, and masks shorter than the table.
 */
#include <gtest/gtest.h>

#include "filters/apply.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::column_table;
using testing::make_table;
using testing::rows_json;

// Builds a fresh table on every call, so a result can be compared with an input that no filter has
// touched. "Banana" is the one name that does not start with "a", which gives the "starts with"
// cases a middle row to drop or flag.
Table fruit() { return make_table({"Name", "N"}, R"([["apple", 1], ["Banana", 2], ["avocado", 3]])"); }

// Names are matched verbatim: another case, a leading space or a bare "contains" selects no
// filter. The table then comes back as it was, and the target column F is not added either.
TEST(ApplyFilter, NamesAreExact) {
  for (const char* name : {"Starts With", " starts with", "", "None", "none", "contains"}) {
    Table out = apply_filter(fruit(), name, "Name", {"a"}, std::nullopt, std::string("F"), "Y", "N");
    EXPECT_EQ(rows_json(out), rows_json(fruit())) << name;
    EXPECT_EQ(out.columns, fruit().columns);
  }
}

TEST(ApplyFilter, KeepAndWriteModes) {
  Table out = apply_filter(fruit(), "starts with", "Name", {"a"}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["apple", 1], ["avocado", 3]])"));

  out = apply_filter(fruit(), "starts with", "Name", {"a"}, std::nullopt, std::string("Flag"), "Y", "N");
  EXPECT_EQ(out.columns, (std::vector<std::string>{"Name", "N", "Flag"}));
  EXPECT_EQ(column_json(out, "Flag"), JsonValue::parse(R"(["Y", "N", "Y"])"));

  // A target that names an existing column is overwritten in place. The test on each name still
  // sees the original text, so the flags are the same as for a new column.
  out = apply_filter(fruit(), "starts with", "Name", {"a"}, std::nullopt, std::string("Name"), "Y", "N");
  EXPECT_EQ(out.columns, fruit().columns);
  EXPECT_EQ(column_json(out, "Name"), JsonValue::parse(R"(["Y", "N", "Y"])"));

  // The presence of a target selects write mode, not the two texts. With both texts empty the
  // column is still added, and no row is dropped.
  out = apply_filter(fruit(), "starts with", "Name", {"a"}, std::nullopt, std::string("Flag"), "", "");
  EXPECT_EQ(column_json(out, "Flag"), JsonValue::parse(R"(["", "", ""])"));

  // A missing filter column adds nothing, even with a target.
  out = apply_filter(fruit(), "is in", "Nope", {"a"}, std::nullopt, std::string("Flag"), "Y", "N");
  EXPECT_EQ(out.columns, fruit().columns);
}

// With no rows, write mode still adds its column, so the columns of a result do not depend on how
// many rows came in.
TEST(ApplyFilter, EmptyTables) {
  Table empty = make_table({"A"}, "[]");
  Table out = apply_filter(empty, "is in", "A", {"x"}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(out.columns, empty.columns);
  EXPECT_EQ(out.row_count(), 0u);
  out = apply_filter(empty, "is in", "A", {"x"}, std::nullopt, std::string("F"), "", "");
  EXPECT_EQ(out.columns, (std::vector<std::string>{"A", "F"}));
}

// Conversion is decided for the column as a whole: " 2 " is trimmed and becomes 2.0, but a single
// "x" leaves its neighbour "1" as text too.
TEST(ApplyFilter, Convert) {
  Table out = apply_filter(column_table(R"(["1", " 2 "])"), "convert", "C", {}, std::nullopt,
                           std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse("[1.0, 2.0]"));
  out = apply_filter(column_table(R"(["1", "x"])"), "convert", "C", {}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "C"), JsonValue::parse(R"(["1", "x"])"));
}

// Here the terms are the columns to join and the first text is the separator; the column argument
// and the second text "z" have no effect. Without a target the result lands in the first listed
// column, so {"B", "A"} with "+" writes "y+x" into B.
TEST(ApplyFilter, ConcatColumnsThroughTheDispatch) {
  Table t = make_table({"A", "B"}, R"([["x", "y"]])");
  Table out = apply_filter(t, "concat_columns", "ignored", {"A", "B"}, std::nullopt, std::string("AB"), "-", "z");
  EXPECT_EQ(column_json(out, "AB"), JsonValue::parse(R"(["x-y"])"));
  out = apply_filter(t, "concat_columns", "", {"B", "A"}, std::nullopt, std::nullopt, "+", "");
  EXPECT_EQ(out.columns, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(column_json(out, "B"), JsonValue::parse(R"(["y+x"])"));
}

// The first row stores only "x", so its B cell reads as null: it counts as empty, it fails "is
// in", and the output row is filled up to the full width before F is appended.
TEST(ApplyFilter, ShortRowsReadNullAndArePadded) {
  Table t = Table::from_rows({"A", "B"}, {{Cell::string("x")}, {Cell::string("y"), Cell::string("b")}});
  Table out = apply_filter(t, "delete empty cells", "B", {}, std::nullopt, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["y", "b"]])"));
  out = apply_filter(t, "is in", "B", {"b"}, std::nullopt, std::string("F"), "1", "0");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["x", null, "0"], ["y", "b", "1"]])"));
  // Replace writes text into each row of the column, so the cell that read as null comes out as ""
  // here, while "is in" above left it null.
  out = apply_filter(t, "replace", "B", {}, std::vector<ReplacePair>{{"b", "c"}}, std::nullopt, "", "");
  EXPECT_EQ(rows_json(out), JsonValue::parse(R"([["x", ""], ["y", "c"]])"));
}

TEST(ApplyFilter, OwnedTablesGiveTheSameResults) {
  struct Call {
    const char* name;
    Terms terms;
    std::optional<std::string> target;
  } calls[] = {
      {"starts with", {"a"}, std::nullopt}, {"starts with", {"a"}, "F"}, {"delete duplicates", {}, "F"},
      {"char extract", {"first:2"}, std::nullopt}, {"math", {"*2"}, std::nullopt}, {"unknown", {}, "F"},
      {"char extract", {"first:2"}, "Out"},
  };
  for (const auto& c : calls) {
    Table copy = fruit();
    // Math runs on N because the names hold no numbers and would pass through unchanged. The
    // std::string makes this a comparison of texts; two const char* would be compared by address.
    Table a = apply_filter(fruit(), c.name, c.name == std::string("math") ? "N" : "Name", c.terms,
                           std::nullopt, c.target, "y", "n");
    Table b = apply_filter(std::move(copy), c.name, c.name == std::string("math") ? "N" : "Name",
                           c.terms, std::nullopt, c.target, "y", "n");
    EXPECT_EQ(a.columns, b.columns) << c.name;
    EXPECT_EQ(rows_json(a), rows_json(b)) << c.name;
  }
}

// Rows past the end of the mask count as not matching. For three rows and the mask {1, 0}, keep
// mode leaves only "apple", and write mode gives the third row the no-match text "b".
TEST(ApplyMask, ShortMaskDropsRowsInKeepMode) {
  Table out = apply_mask(fruit(), RowMask{1, 0}, std::nullopt, "", "");
  EXPECT_EQ(column_json(out, "Name"), JsonValue::parse(R"(["apple"])"));
  out = apply_mask(fruit(), RowMask{1, 0}, std::string("F"), "a", "b");
  EXPECT_EQ(column_json(out, "F"), JsonValue::parse(R"(["a", "b", "b"])"));
}

}  // namespace
}  // namespace tavlin::filters
