/*
 * Checks how one cell is compared with a text, how a single condition decides on a cell, and how a
 * list of conditions removes rows from a table. The levels build on the same reading of values:
 * numbers where both sides read as such, bytes otherwise. Small tables of cases pin the edge
 * values, and later tests check the join order and that a failure leaves the table as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processor/query/conditions.h"
#include "processor/query/value_compare.h"
#include "query/query_fixture.h"

using namespace tavlin;
using namespace tavlin::processor;
using namespace qtest;

namespace {

JsonValue cond(const char* op, const char* value) { return JsonValue{{"column", "A"}, {"op", op}, {"value", value}}; }

}  // namespace

// Numbers come first: "10" is greater than "9", though by bytes it would be less. If one side does
// not read as a number, bytes decide, so "10a" is less than "5". Null compares as the empty text,
// and true as the text "true", which is greater than "1". NaN has no order, even against itself.
TEST(CompareValues, NumbersWhenBothReadElseBytes) {
  struct Case {
    Cell cell;
    const char* text;
    Ordering want;
  } cases[] = {
      {U(5), "5.0", Ordering::Equal},
      {S(" 5 "), "5", Ordering::Equal},       // the cell text is trimmed before reading
      {U(5), " 5", Ordering::Greater},        // the given text is not trimmed: "5" > " 5" by bytes
      {S("10"), "9", Ordering::Greater},
      {S("10a"), "5", Ordering::Less},        // does not read: bytes
      {I(-3), "-2.5", Ordering::Less},
      {F(1.5), "1.5e0", Ordering::Equal},
      {S("nan"), "NaN", Ordering::Unordered},
      {S("inf"), "1e308", Ordering::Greater},
      {N(), "", Ordering::Equal},
      {N(), "a", Ordering::Less},
      {B(true), "true", Ordering::Equal},
      {B(true), "1", Ordering::Greater},      // booleans never read as numbers
      {S("\xc3\xa9"), "z", Ordering::Greater},  // UTF-8 bytes compare unsigned
      {S("ab"), "abc", Ordering::Less},
      {Cell::from_json(JsonValue::parse("[1]")), "[1]", Ordering::Equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_values(c.cell, c.text), c.want) << typed(c.cell) << " vs " << c.text;
}

// 0.00025 times 10000 is 2.5, which goes to 3 and gives 0.0003; the negative value mirrors it.
// Negative zero keeps its sign. 1e305 must come back unchanged, although scaling it by 10000 would
// overflow a double.
TEST(Round4, HalvesAwayFromZeroAndNonFiniteToNull) {
  struct Case {
    double x;
    std::string typed;
  } cases[] = {
      {0.1 + 0.2, "f0.3"}, {0.00025, "f0.0003"}, {-0.00025, "f-0.0003"}, {0.12345, "f0.1235"},
      {-0.0, "f-0"},       {-0.00001, "f-0"},    {2.0, "f2"},            {1e305, "f1" + std::string(305, '0')},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(round4_cell(c.x)), c.typed) << c.x;
  EXPECT_TRUE(round4_cell(INFINITY).is_null());
  EXPECT_TRUE(round4_cell(NAN).is_null());
}

// Identical texts are equal even for "NaN", but "nan" against "NaN" is compared as numbers, so
// just != holds. IN splits at commas, trims, takes off quotes and drops empty items: " , " is an
// empty list, so IN fails and NOT IN holds. An unknown operator, such as a lower-case "like",
// matches nothing.
TEST(ConditionMatches, OperatorTable) {
  struct Case {
    Cell cell;
    const char* op;
    const char* value;
    bool want;
  } cases[] = {
      {S("10"), ">", "5", true},
      {S("10a"), ">", "5", false},
      {S("abc"), "=", "ABC", false},
      {S("abc"), "=", "  abc ", true},  // the value is trimmed
      {S("xABy"), "LIKE", "ab", true},
      {S("xABy"), "NOT LIKE", "ab", false},
      {S("\xc3\x89T\xc3\x89"), "LIKE", "\xc3\xa9t", true},  // full Unicode lower-casing
      {S("abc"), "LIKE", "", true},
      {N(), "IS EMPTY", "x", true},
      {S("  "), "IS EMPTY", "", true},
      {N(), "IS NOT EMPTY", "", false},
      {S(" a"), "IS NOT EMPTY", "", true},
      {U(0), "IS EMPTY", "", false},
      {N(), "=", "", true},
      {B(true), "=", "true", true},
      {U(2), "IN", "1, 2", true},
      {S("2.0"), "IN", "1, 2", true},
      {S("a"), "IN", "'a', \"b\" ,c,,", true},
      {S("b"), "IN", "'a', \"b\" ,c,,", true},
      {S(" a "), "IN", "' a '", true},  // white space inside quotes stays
      {S("a"), "IN", "' a '", false},
      {S("A"), "IN", "a", false},
      {S("x"), "IN", " , ", false},
      {S("x"), "NOT IN", " , ", true},
      {S("x"), "NOT IN", "x,y", false},
      {S("nan"), "=", "NaN", false},
      {S("nan"), "!=", "NaN", true},
      {S("nan"), ">", "NaN", false},
      {S("nan"), "<=", "NaN", false},
      {S("NaN"), "=", "NaN", true},
      {S("NaN"), "!=", "NaN", false},
      {U(5), ">=", "5", true},
      {U(5), "<=", "4.9", false},
      {U(5), "<", "10", true},
      {S("5"), "!=", "5.0", false},
      {S("a"), "like", "a", false},  // operators are exact
      {S("a"), "<>", "b", false},
      {S("a"), "==", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(condition_matches(c.cell, cond(c.op, c.value)), c.want) << typed(c.cell) << " " << c.op << " " << c.value;
}

TEST(ConditionMatches, MissingMembersUseDefaults) {
  // No op means "=", no value the empty text.
  EXPECT_TRUE(condition_matches(S(""), JsonValue{{"column", "A"}}));
  EXPECT_FALSE(condition_matches(S("x"), JsonValue{{"column", "A"}, {"op", 3}}));
  // A null op counts as missing, so "x" is tested for equality.
  EXPECT_TRUE(condition_matches(S("x"), JsonValue{{"column", "A"}, {"value", "x"}, {"op", nullptr}}));
  EXPECT_TRUE(condition_matches(N(), JsonValue::array()));
}

// The running result meets each condition in turn. Row 1 passes A or B but fails C, so it goes; if
// AND bound tighter, as in A or (B and C), it would stay.
TEST(ApplySqlConditions, FoldsLeftToRightWithoutPrecedence) {
  Table t = make_table({"A", "B", "C"}, {
                                            {U(1), U(0), U(0)},  // a only
                                            {U(0), U(1), U(1)},  // b and c
                                            {U(1), U(0), U(1)},  // a and c
                                            {U(0), U(0), U(1)},  // c only
                                        });
  auto entries = J(R"([{"column":"A","op":"=","value":"1"},
                       {"column":"B","op":"=","value":"1","join":"OR"},
                       {"column":"C","op":"=","value":"1"}])");
  Table a = t;
  ASSERT_TRUE(apply_sql_conditions(a, entries).ok());
  EXPECT_EQ(typed_rows(a), (std::vector<std::string>{"u0 u1 u1", "u1 u0 u1"}));  // (A or B) and C

  // A first entry's join is not read; a lower-case or means AND.
  Table b = t;
  auto entries2 = J(R"([{"column":"A","value":"1","join":"OR"},{"column":"C","value":"1","join":"or"}])");
  ASSERT_TRUE(apply_sql_conditions(b, entries2).ok());
  EXPECT_EQ(typed_rows(b), (std::vector<std::string>{"u1 u0 u1"}));

  // An unknown operator joined with AND removes every row.
  Table c = t;
  ASSERT_TRUE(apply_sql_conditions(c, J(R"([{"column":"C","value":"1"},{"column":"A","op":"<>","value":"9"}])")).ok());
  EXPECT_EQ(c.row_count(), 0u);
}

// The first condition alone would drop the second row, so both rows still being there shows that
// all columns are looked up before any row is removed.
TEST(ApplySqlConditions, MissingColumnFailsBeforeAnyChange) {
  Table t = make_table({"A"}, {{U(1)}, {U(2)}});
  Table copy = t;
  auto r = apply_sql_conditions(copy, J(R"([{"column":"A","value":"1"},{"column":"Nope","value":"1"}])"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Condition column not found: Nope");
  EXPECT_EQ(typed_rows(copy), typed_rows(t));

  // Columns are checked even when there are no rows. An entry without a column, or one that is no
  // object, is looked up under the empty name.
  Table empty = make_table({"A"}, {});
  auto r2 = apply_sql_conditions(empty, J(R"([{"op":"="}])"));
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error().message(), "Condition column not found: ");
  EXPECT_EQ(apply_sql_conditions(empty, J(R"([3])")).error().message(), "Condition column not found: ");
  EXPECT_TRUE(apply_sql_conditions(copy, {}).ok());
  EXPECT_EQ(copy.row_count(), 2u);
}

// The first row stores no cell for B, which reads as null and so counts as empty.
TEST(ApplySqlConditions, ShortRowsReadNull) {
  Table t = make_table({"A", "B"}, {{U(1)}, {U(2), S("x")}});
  ASSERT_TRUE(apply_sql_conditions(t, J(R"([{"column":"B","op":"IS EMPTY"}])")).ok());
  EXPECT_EQ(typed_rows(t), (std::vector<std::string>{"u1 null"}));
}
