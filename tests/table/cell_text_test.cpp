/*
 * Pins down how cells turn into text, how values map to cell kinds, what trimming removes, how
 * table columns and rows behave at their edges, and how spreadsheet serials become dates. The
 * expected strings are exact, so a change in number formatting or key order shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "table/table.h"

using namespace tavlin;

TEST(CellText, FloatsArePlainShortestDecimals) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {3.0, "3"},          {-42.0, "-42"},
      {0.0, "0"},          {-0.0, "-0"},
      {2.5, "2.5"},        {0.1, "0.1"},
      {1e15, "1000000000000000"},
      {999999999999999.0, "999999999999999"},
      {1.5e20, "150000000000000000000"},
      {1e-7, "0.0000001"}, {0.30000000000000004, "0.30000000000000004"},
      {123.456, "123.456"}, {-1.25e-3, "-0.00125"},
  };
  for (const auto& c : cases) EXPECT_EQ(table::cell_as_str(Cell::real(c.x)), c.text) << c.x;
  // The smallest double is "0." followed by 323 zeros and a 5, 326 characters in all; no exponent
  // form is used. At the other end, 1e308 is a 1 with 308 zeros.
  EXPECT_EQ(num::format_float(5e-324).size(), 2 + 323 + 1u);
  EXPECT_EQ(num::format_float(1e308).size(), 309u);
}

TEST(CellText, OtherKinds) {
  EXPECT_EQ(table::cell_as_str(Cell()), "");
  EXPECT_EQ(table::cell_as_str(Cell::string(" a ")), " a ");
  EXPECT_EQ(table::cell_as_str(Cell::boolean(true)), "true");
  EXPECT_EQ(table::cell_as_str(Cell::integer(-5)), "-5");
  // The largest 64-bit unsigned value, which neither a signed integer nor a double could hold
  // exactly.
  EXPECT_EQ(table::cell_as_str(Cell::uint(18446744073709551615ULL)), "18446744073709551615");
  EXPECT_EQ(table::cell_as_str(Cell::from_json(JsonValue::parse(R"([1,"a"])"))), R"([1,"a"])");
  EXPECT_EQ(table::cell_as_str(Cell::from_json(JsonValue::parse(R"({"b":1,"a":[true]})"))),
            R"({"b":1,"a":[true]})");
}

TEST(Cell, KindsAndCopies) {
  std::string long_text(100, 'x');
  Cell a = Cell::string(long_text);
  Cell b = a;
  Cell c = std::move(b);
  // A moved-from cell must read as null, not keep a stale value.
  EXPECT_TRUE(b.is_null());
  EXPECT_EQ(c.str(), long_text);
  EXPECT_EQ(a, c);
  EXPECT_EQ(Cell::string("exactly15bytes!").str(), "exactly15bytes!");
  // NaN and infinity have no JSON form, and a real cell built from them becomes null.
  EXPECT_TRUE(Cell::real(std::nan("")).is_null());
  EXPECT_TRUE(Cell::real(INFINITY).is_null());
  // The sign picks the kind: a non-negative integer is held as unsigned even when built from a
  // signed one.
  EXPECT_TRUE(Cell::integer(7).is_uint());
  EXPECT_TRUE(Cell::integer(-7).is_int());
  EXPECT_EQ(Cell::from_json(JsonValue::parse("-3")).as_int(), -3);
  // The decimal point alone makes it a float, although the value is whole.
  EXPECT_EQ(Cell::from_json(JsonValue::parse("2.0")).kind(), Cell::Kind::Float);
  JsonValue j = Cell::from_json(JsonValue::parse(R"({"x":[1,2]})")).to_json();
  EXPECT_EQ(j.dump(), R"({"x":[1,2]})");
}

TEST(Trim, UnicodeWhiteSpace) {
  // No-break space and ideographic space in front, line separator at the end.
  EXPECT_EQ(text::trim("\xC2\xA0\xE3\x80\x80 a b\t\n\xE2\x80\xA8"), "a b");
  EXPECT_EQ(text::trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B is not white space
  EXPECT_EQ(text::trim("\xEF\xBB\xBF" "a"), "\xEF\xBB\xBF" "a");  // nor is U+FEFF
  EXPECT_EQ(text::trim("   "), "");
  // C2 opens a two-byte sequence whose second byte is absent.
  EXPECT_EQ(text::trim("a\xC2"), "a\xC2");  // a broken tail is kept
  EXPECT_TRUE(table::is_empty_cell(Cell::string(" \xE2\x80\x83 ")));
  EXPECT_FALSE(table::is_empty_cell(Cell::integer(0)));
}

TEST(TableOps, ConstColumnSelectLookup) {
  Table t;
  t.add_const_column("a", "x");
  EXPECT_EQ(t.columns, std::vector<std::string>{"a"});
  t.columns = {"name", "b"};
  t.assign_rows({{Cell::string("p"), Cell::integer(1)}, {Cell::string("q"), Cell::integer(2)}});
  EXPECT_FALSE(t.col_idx("Name"));
  // The name already exists, so its column is overwritten in place in each row and none is added:
  // "q" in row 1 becomes "z".
  t.add_const_column("name", "z");
  EXPECT_EQ(t.columns[0], "name");
  EXPECT_EQ(t.at(1, 0).str(), "z");
  Table s = t.select_cols({"b", "b"});
  ASSERT_EQ(s.columns.size(), 2u);
  EXPECT_EQ(s.at(1, 0), s.at(1, 1));
  Table w;
  w.columns = {"a", "b", "c", "d", "e"};
  w.push_row({Cell::integer(1), Cell::integer(2), Cell::integer(3)});
  EXPECT_EQ(w.row_to_obj(w.row(0)).size(), 5u);  // a short row reads null past its cells
  Table dup;
  dup.columns = {"a", "b", "a"};
  dup.push_row({Cell::integer(1), Cell::integer(2), Cell::integer(3)});
  // With a repeated column name the last value wins, 3 over 1, but the key stays at its first
  // position.
  EXPECT_EQ(dup.row_to_obj(dup.row(0)).dump(),
            R"({"a":3,"b":2})");
}

#include "table/date.h"

// Serial 60 is the 29 February 1900 that Excel counts but the calendar lacks; it shows as the
// 28th, and 61 is 1 March. The 1904 system starts 1462 days later, so 43830 there equals 45292
// here. The time of day is dropped, yet 0.9999999999 is close enough to 1 to count as the next
// day.
TEST(ExcelDate, SerialsToText) {
  struct Case {
    double serial;
    bool d1904;
    const char* text;
  } cases[] = {
      {45292, false, "1/1/2024"}, {45292.75, false, "1/1/2024"}, {1, false, "1/1/1900"},
      {0, false, "12/31/1899"},   {59, false, "2/28/1900"},      {60, false, "2/28/1900"},
      {61, false, "3/1/1900"},    {43830, true, "1/1/2024"},     {10.63, false, "1/10/1900"},
      {-1, false, "12/30/1899"},  {0.9999999999, false, "1/1/1900"},
  };
  for (const auto& c : cases) EXPECT_EQ(date::excel_datetime_str(c.serial, c.d1904), c.text) << c.serial;
  // A serial far beyond any calendar date comes back as plain number text.
  EXPECT_EQ(date::excel_datetime_str(1e300, false), "1" + std::string(300, '0'));
}
