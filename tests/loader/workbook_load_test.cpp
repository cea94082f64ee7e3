/*
 * Writes small xlsx and xls files into temporary folders, loads them with table::load_table_sheet
 * and checks either the table or the error. Tables are compared through dump_table, so a cell's
 * type counts as well as its text: "123" and 123 would differ. The sheet argument is the thing
 * varied most: absent, empty, a good name, an unknown name, or the name of a sheet that cannot be
 * parsed.
 */
#include <gtest/gtest.h>

#include "loader/load.h"
#include "loader/table_dump.h"
#include "workbook/xlsx_fixture.h"
#include "xls/biff_builder.h"

using namespace tavlin;
using namespace tavlin::testing;
using V = std::vector<std::string>;

namespace {

// Cells refer to these formats by position: s="1" picks the second xf, whose number format 14 is a
// built-in date format. Without it 45292 would be a plain number.
const std::string kDateStyles = std::string("<styleSheet xmlns=\"") + kMainNs +
                                "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";

}  // namespace

// The used area starts at C3, so C is column 1 and row 3 gives the names. The blank D3 becomes
// Column2, the second "a" becomes a_1, and the error in I3, the seventh column, becomes Column7.
TEST(WorkbookLoad, NamesAndRows) {
  Book b;
  b.styles = kDateStyles;
  b.sheets = {
      {"First", R"(<row r="3"><c r="C3" t="inlineStr"><is><t>a</t></is></c><c r="D3" t="inlineStr"><is><t> </t></is></c>)"
                R"(<c r="E3" t="inlineStr"><is><t>a</t></is></c><c r="F3"><v>1</v></c><c r="G3" t="b"><v>1</v></c>)"
                R"(<c r="H3" s="1"><v>45292</v></c><c r="I3" t="e"><v>#N/A</v></c></row>)"
                R"(<row r="4"><c r="C4" t="inlineStr"><is><t>123</t></is></c><c r="D4"><v>2.5</v></c>)"
                R"(<c r="H4" s="1"><v>45292.75</v></c></row>)"},
      {"Second", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>)"
                 R"(<row r="2"><c r="A2"><v>1</v></c></row>)"},
  };
  std::string dir = temp_dir("workbook_load");
  std::string path = write_book(dir, "book.xlsx", book_members(b));
  auto t = table::load_table_sheet(path, std::nullopt);
  ASSERT_TRUE(t.ok()) << t.error().message();
  // The text cell "123" stays text beside the number 2.5. H4 holds 45292.75, which is 18:00 on
  // that day, yet the date alone is shown. E4, F4, G4 and I4 are absent from the row and come out
  // as null.
  EXPECT_EQ(dump_table(*t), (V{R"(["a","Column2","a_1","1","true","1/1/2024","Column7"])",
                         R"(["123",2.5,null,null,null,"1/1/2024",null])"}));

  for (const char* name : {"", "First"}) {
    auto same = table::load_table_sheet(path, std::string(name));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(dump_table(*same), dump_table(*t));
  }
  auto second = table::load_table_sheet(path, std::string("Second"));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(dump_table(*second), (V{R"(["x"])", "[1.0]"}));

  // Upper-case extensions try each format; xlsm is read as xlsx.
  write_file(dir + "/BOOK.XLSX", build_zip(book_members(b)));
  write_file(dir + "/book.xlsm", build_zip(book_members(b)));
  for (const char* other : {"/BOOK.XLSX", "/book.xlsm"}) {
    auto again = table::load_table_sheet(dir + other, std::nullopt);
    ASSERT_TRUE(again.ok()) << other << ": " << again.error().message();
    EXPECT_EQ(dump_table(*again), dump_table(*t));
  }
}

TEST(WorkbookLoad, SheetChoiceFailures) {
  Book b;
  // In "Broken" the c element is never closed, so that sheet's XML is not well formed while the
  // workbook around it is.
  b.sheets = {{"Good", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"},
              {"Broken", R"(<row r="1"><c r="A1"><v>1</v></row>)"}};
  std::string dir = temp_dir("workbook_sheets");
  std::string path = write_book(dir, "book.xlsx", book_members(b));

  auto missing = table::load_table_sheet(path, std::string("Nope"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Sheet not found: Nope");
  // The number of entries is checked too, so a layer added to or lost from the error fails here
  // even when the text stays the same.
  EXPECT_EQ(missing.error().chain().size(), 2u);

  auto broken = table::load_table_sheet(path, std::string("Broken"));
  ASSERT_FALSE(broken.ok());
  // A listed sheet that cannot be parsed gives the same message as a name that does not exist.
  EXPECT_EQ(broken.error().message(), "Sheet not found: Broken");

  // The first sheet unreadable, no name given: the reader's own error.
  Book first_broken;
  first_broken.sheets = {{"Broken", R"(<row r="1"><c r="A1"><v>1</v></row>)"}};
  std::string p2 = write_book(dir, "first.xlsx", book_members(first_broken));
  auto own = table::load_table_sheet(p2, std::nullopt);
  ASSERT_FALSE(own.ok());
  // rfind with position 0 is a prefix test; the XML parser's own wording after it is left open.
  EXPECT_EQ(own.error().message().rfind("Cannot read xl/worksheets/sheet1.xml: XML error", 0), 0u)
      << own.error().message();

  Book none;
  std::string p3 = write_book(dir, "none.xlsx", book_members(none));
  auto empty = table::load_table_sheet(p3, std::nullopt);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "No sheets in workbook");
  auto named = table::load_table_sheet(p3, std::string("S"));
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message(), "Sheet not found: S");
}

// A sheet without cells loads successfully as a table with no columns and no rows, unlike a
// workbook without sheets, which is an error.
TEST(WorkbookLoad, EmptySheetGivesEmptyTable) {
  Book b;
  b.sheets = {{"Empty", ""}};
  std::string dir = temp_dir("workbook_empty");
  auto t = table::load_table_sheet(write_book(dir, "e.xlsx", book_members(b)), std::nullopt);
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t->columns.empty());
  EXPECT_EQ(t->row_count(), 0u);
}

// An Excel 95 workbook in a Japanese code page: its sheet is chosen by its
// real name, and names and cells read as written.
TEST(WorkbookLoad, Biff5SheetChosenByItsDecodedName) {
  using namespace xls_test;
  const std::string name = "\x93\xfa\x96\x7b";  // 日本 in code page 932
  std::string body = label5(0, 0, "\x96\xbc\x91\x4f") + label5(1, 0, "\x83\x65\x83\x58\x83\x67");  // 名前, テスト
  // The record holding 932 tells the reader how to decode both the sheet name and the labels.
  auto cf = compound_file("Book", workbook_stream(rec(0x0042, xls_test::u16(932)), {{name, body}}, 0x0500));
  std::string dir = temp_dir("workbook_cp932");
  write_file(dir + "/old.xls", cf.bytes);
  auto t = table::load_table_sheet(dir + "/old.xls", std::string("日本"));
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_EQ(dump_table(*t), (V{R"(["名前"])", R"(["テスト"])"}));
}
