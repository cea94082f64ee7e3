/*
 * Checks xlsx reading from the package down to the finished grid, and that splitting a sheet among
 * threads does not change the result. Some tests go through open_book() and read(): a package is
 * written to a new folder, opened, and its grid compared as one JSON text per row. Others call
 * read_xlsx_sheet() on a zip archive, where SheetReadOptions can force pieces or a single pass,
 * and hold the two outcomes against each other. Damage in the workbook's common parts is expected
 * to show when the workbook is opened, damage in a sheet only when that sheet is read.
 */
#include <gtest/gtest.h>

#include "base/big_alloc.h"
#include "base/budget.h"
#include "workbook/xlsx_fixture.h"
#include "workbook/xlsx_sheet.h"

using namespace tavlin;
using namespace tavlin::testing;
using V = std::vector<std::string>;

namespace {

// A cell's s attribute is a position in cellXfs: 1 is the built-in date 14, 2 and 4 are custom
// date and duration codes, 0 and 3 are plain numbers, and 5 is a number too because its d is
// quoted. The xf in cellStyleXfs is a trap: if it were counted, the positions would shift by one
// and style 0 would become a date.
const std::string kStyles = std::string("<styleSheet xmlns=\"") + kMainNs +
                            "\"><numFmts count=\"3\">"
                            "<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                            "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss\"/>"
                            "<numFmt numFmtId=\"166\" formatCode=\"&quot;d&quot;0.00\"/></numFmts>"
                            "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
                            "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                            "<xf numFmtId=\"4\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>";

std::unique_ptr<workbook::WorkbookReader> open_book(const std::string& name, const std::vector<ZipEntry>& members) {
  // The counter gives each call its own folder, so tests that open the same file name in a loop
  // never write over a workbook opened earlier.
  static int n = 0;
  std::string dir = temp_dir("xlsx_" + std::to_string(++n));
  auto r = workbook::open_xlsx(write_book(dir, name, members));
  // This helper returns a value, so it cannot use ASSERT, which needs a void function. It records
  // the failure and returns null, and callers stop at their own ASSERT_TRUE.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : nullptr;
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

workbook::SheetGrid read(workbook::WorkbookReader& r, size_t i = 0) {
  auto g = r.read_sheet(i);
  EXPECT_TRUE(g.ok()) << (g.ok() ? "" : g.error().message());
  // A failed read has been reported above; the empty grid lets the caller's comparison run on
  // without touching a missing value.
  return g.ok() ? std::move(g).value() : workbook::SheetGrid{};
}

}  // namespace

TEST(XlsxReader, TypedCells) {
  Book b;
  b.styles = kStyles;
  // The strings cover what a plain text does not. Runs are joined and phonetic text is dropped, so
  // the second gives "rich " with its trailing space. In the third, _x005F_ stands for an
  // underscore, and the _x0041_ that results must not be decoded a second time. In the fourth, two
  // escaped surrogates form one character, while the lone one becomes the replacement character.
  // The last is an empty text, not a null.
  b.shared_strings =
      "<si><t>plain</t></si>"
      "<si><r><rPr><b/></rPr><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
      "<si><t>a_x000D_b_x005F_x0041_c</t></si>"
      "<si><t>_xD83D__xDE00_ _xD800_!</t></si>"
      "<si><t/></si>";
  // Row 2 has plain values and an error, which reads as null. Row 3 takes a formula's stored
  // result, joins inline runs, and keeps a t="d" value as the text it is. Row 4 has numbers under
  // different styles; D4 points past the end of the style list and stays a plain number.
  b.sheets = {{"S", R"(<row r="1">)"
                    R"(<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
                    R"(<c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c></row>)"
                    R"(<row r="2">)"
                    R"(<c r="A2"><v>1</v></c><c r="B2" t="n"><v>-2.5</v></c><c r="C2" t="b"><v>1</v></c>)"
                    R"(<c r="D2" t="b"><v>0</v></c><c r="E2" t="e"><v>#DIV/0!</v></c></row>)"
                    R"(<row r="3">)"
                    R"(<c r="A3" t="str"><f>A1</f><v>formula text</v></c>)"
                    R"(<c r="B3" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r><rPh><t>x</t></rPh></is></c>)"
                    R"(<c r="C3" t="d"><v>2024-01-05T10:00:00</v></c>)"
                    R"(<c r="D3" s="1"><v>45292.75</v></c><c r="E3" s="2"><v>10.63</v></c></row>)"
                    R"(<row r="4">)"
                    R"(<c r="A4" s="3"><v>45292</v></c><c r="B4" s="4"><v>9.632</v></c>)"
                    R"(<c r="C4" s="5"><v>3</v></c><c r="D4" s="99"><v>7</v></c>)"
                    R"(<c r="E4" t="inlineStr"><is><t>1_x0032_3</t></is></c></row>)"}};
  auto r = open_book("typed.xlsx", book_members(b));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->sheet_names(), V{"S"});
  auto g = read(*r);
  EXPECT_EQ(g.first_row, 0u);
  EXPECT_EQ(g.first_col, 0u);
  // Dates appear in JSON by their day alone: 45292.75 under style 1 gives 1/1/2024, and 9.632
  // under the duration style gives 1/9/1900. The number 45292 under style 3 remains 45292.0.
  EXPECT_EQ(grid_rows(g), (V{
                              R"(["plain","rich ","a\rb_x0041_c","😀 �!",""])",
                              R"([1.0,-2.5,true,false,null])",
                              R"(["formula text","inline","2024-01-05T10:00:00","1/1/2024","1/10/1900"])",
                              R"([45292.0,"1/9/1900",3.0,7.0,"123"])",
                          }));
}

// The 1904 system counts from 1/1/1904 as day 0, so 10 is 1/11/1904. Its serials are 1462 lower
// than those of the 1900 system for the same day: 43830 + 1462 = 45292, which is 1/1/2024. Both
// spellings of the flag have to work.
TEST(XlsxReader, Date1904) {
  for (const char* flag : {"date1904=\"1\"", "date1904=\"true\""}) {
    Book b;
    b.styles = kStyles;
    b.workbook_pr = flag;
    b.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>43830</v></c><c r="B1" s="1"><v>10</v></c></row>)"}};
    auto r = open_book("d1904.xlsx", book_members(b));
    ASSERT_TRUE(r);
    EXPECT_EQ(grid_rows(read(*r)), (V{R"(["1/1/2024","1/11/1904"])"})) << flag;
  }
}

TEST(XlsxReader, UsedRangeAndImpliedPositions) {
  Book b;
  // Cells without a value do not widen the range: C6 has an empty v element and D5 only a style.
  // The first sheet therefore covers C3 to E5, and D5 shows up as null only because it lies
  // inside.
  b.sheets = {
      {"offset", R"(<row r="3"><c r="C3" t="inlineStr"><is><t>x</t></is></c><c r="E3"><v>1</v></c></row>)"
                 R"(<row r="5" spans="1:5"><c r="D5" s="0"/><c r="E5"><v>2</v></c></row>)"
                 R"(<row r="6"><c r="C6"><v></v></c></row>)"},
      {"no refs", R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c t="inlineStr"><is><t>a</t></is></c>)"
                  R"(<c r="D2"><v>4</v></c><c><v>5</v></c></row><row r="5"><c><v>6</v></c></row><row><c><v>7</v></c></row>)"},
      {"empty", ""},
      {"styled blanks only", R"(<row r="1"><c r="A1" s="3"/></row><row r="9"/>)"},
  };
  auto r = open_book("range.xlsx", book_members(b));
  ASSERT_TRUE(r);
  auto g = read(*r, 0);
  EXPECT_EQ(g.first_row, 2u);
  EXPECT_EQ(g.first_col, 2u);
  EXPECT_EQ(g.width, 3u);
  EXPECT_EQ(grid_rows(g), (V{R"(["x",null,1.0])", "[null,null,null]", "[null,null,2.0]"}));

  // A missing reference means the position after the previous one. In row 2 the cell after D2 is
  // E2, which makes the grid five columns wide. The row after r="5" is row 6, and rows 3 and 4,
  // which were skipped, are filled with nulls.
  auto n = read(*r, 1);
  EXPECT_EQ(grid_rows(n), (V{"[1.0,2.0,null,null,null]", R"(["a",null,null,4.0,5.0])", "[null,null,null,null,null]",
                             "[null,null,null,null,null]", "[6.0,null,null,null,null]", "[7.0,null,null,null,null]"}));
  // Neither an empty sheet nor one with only styled blanks and an empty row has a range, and both
  // are read without an error.
  for (size_t i : {2u, 3u}) {
    auto e = read(*r, i);
    EXPECT_EQ(e.width, 0u);
    EXPECT_TRUE(e.rows.empty());
  }
}

// Nothing here sits at the usual paths, so the reader has to follow the relationships. It starts
// from the package relationships to find book/main.xml, whose own relationships lie in the _rels
// folder beside it. Element names carry a prefix and have to be matched by namespace and local
// name.
TEST(XlsxReader, SheetTargetsAndNamespaces) {
  const std::string pkg_rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" "
      "Target=\"/book/main.xml\"/></Relationships>";
  // Strict namespaces with a prefix; one absolute and one relative target with "..".
  const std::string wb =
      "<x:workbook xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
      "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><x:sheets>"
      "<x:sheet name=\"Abs\" sheetId=\"1\" r:id=\"a\"/><x:sheet name=\"Rel\" sheetId=\"2\" r:id=\"b\"/>"
      "<x:sheet name=\"Gone\" sheetId=\"3\" r:id=\"missing\"/></x:sheets></x:workbook>";
  // A target with a leading slash counts from the package root, others from the folder of the
  // workbook part: "../sheets/./two.xml" seen from book/ is sheets/two.xml.
  const std::string wb_rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"a\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" "
      "Target=\"/sheets/one.xml\"/>"
      "<Relationship Id=\"b\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" "
      "Target=\"../sheets/./two.xml\"/></Relationships>";
  const std::string sheet =
      "<x:worksheet xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:sheetData><x:row r=\"1\">"
      "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>strict</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
  auto r = open_book("strict.xlsx", {{"_rels/.rels", pkg_rels},
                                     {"book/main.xml", wb},
                                     {"book/_rels/main.xml.rels", wb_rels},
                                     {"sheets/one.xml", sheet},
                                     {"sheets/two.xml", sheet, ZipMethod::Stored}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->sheet_names(), (V{"Abs", "Rel", "Gone"}));
  EXPECT_EQ(grid_rows(read(*r, 0)), (V{R"(["strict"])"}));
  EXPECT_EQ(grid_rows(read(*r, 1)), (V{R"(["strict"])"}));
  // A sheet whose relationship is missing does not stop the workbook from opening. Its name is
  // listed, and only reading it fails, so the other sheets stay usable.
  EXPECT_FALSE(r->read_sheet(2).ok());
}

// The method applies to each member of the package, so the relationships, shared strings and sheet
// are all unpacked with it. Deflate is left out here because it is the default of Book and thus
// used by the other tests.
TEST(XlsxReader, EveryZipMethod) {
  for (ZipMethod m : {ZipMethod::Stored, ZipMethod::Bzip2, ZipMethod::Lzma, ZipMethod::Xz, ZipMethod::Zstd}) {
    Book b;
    b.method = m;
    b.shared_strings = "<si><t>s</t></si>";
    b.sheets = {{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>)"}};
    auto r = open_book("methods.xlsx", book_members(b));
    ASSERT_TRUE(r) << static_cast<int>(m);
    EXPECT_EQ(grid_rows(read(*r)), (V{R"(["s",2.0])"}));
  }
}

// Each case changes one thing in a package that is otherwise sound, so a refusal can only come
// from that change. All of them must fail on opening, before any sheet is read, which means that
// shared strings and styles are already parsed at that point.
TEST(XlsxReader, BadWorkbooksFailToOpen) {
  Book good;
  good.shared_strings = "<si><t>s</t></si>";
  good.styles = "<styleSheet/>";
  good.sheets = {{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"}};
  // Starts from a fresh copy on each call, so cases do not add up. The name has to match a member
  // exactly; otherwise the package stays sound and the case fails because it opens.
  auto with = [&](const std::string& name, const std::string& data) {
    auto m = book_members(good);
    for (auto& e : m)
      if (e.name == name) e.data = data;
    return m;
  };
  auto without = [&](const std::string& name) {
    auto m = book_members(good);
    std::erase_if(m, [&](const ZipEntry& e) { return e.name == name; });
    return m;
  };
  auto encrypted = book_members(good);
  // Only the shared strings are marked as encrypted, which shows that the flag is respected on a
  // single member as well.
  for (auto& e : encrypted) e.encrypted_flag = e.name == "xl/sharedStrings.xml";
  // The entities expand to just 7 x 10 = 70 characters, so it is the declaration itself that is
  // refused, not the size of the result.
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<sst><si><t>&b;</t></si></sst>";
  struct Case {
    const char* what;
    std::vector<ZipEntry> members;
  } cases[] = {
      {"no workbook part", without("xl/workbook.xml")},
      {"workbook is not XML", with("xl/workbook.xml", "not xml")},
      {"workbook is some other XML", with("xl/workbook.xml", "<other/>")},
      {"broken shared strings", with("xl/sharedStrings.xml", "<sst><si><t>x</si></sst>")},
      {"entity declarations", with("xl/sharedStrings.xml", bomb)},
      {"undefined entity", with("xl/sharedStrings.xml", "<sst><si><t>&nope;</t></si></sst>")},
      {"encrypted member", encrypted},
      {"broken relationships", with("xl/_rels/workbook.xml.rels", "<Relationships><")},
      {"relationships nested without end", with("xl/_rels/workbook.xml.rels", repeat("<a>", 200000))},
      {"workbook nested without end", with("xl/workbook.xml", "<workbook>" + repeat("<a>", 200000))},
      {"styles nested without end", with("xl/styles.xml", repeat("<a>", 200000))},
  };
  std::string dir = temp_dir("xlsx_bad");
  for (const auto& c : cases) {
    auto r = workbook::open_xlsx(write_book(dir, "bad.xlsx", c.members));
    EXPECT_FALSE(r.ok()) << c.what;
    // Tags that are never closed would fail as broken XML in any case. Only the message shows that
    // parsing stopped at the depth limit instead of going on to the end of the input.
    if (!r.ok() && std::string(c.what).find("nested") != std::string::npos) {
      EXPECT_NE(r.error().message().find("nest too deeply"), std::string::npos) << r.error().message();
    }
  }
}

TEST(XlsxReader, BadSheetsFailWithAMessage) {
  // The limits are tested from both sides of the notation. XFD is column 16384, the last one, so
  // XFE is refused, and so is a cell without a reference that follows XFD1. Rows end at 1048576 in
  // the same way, whether the number comes from the row, from the cell or from counting on.
  struct Case {
    const char* what;
    std::string sheet_data;
    const char* message_part;
  } cases[] = {
      {"broken XML", R"(<row r="1"><c r="A1"><v>1</v></row>)", "XML error"},
      {"invalid number", R"(<row r="1"><c r="A1"><v>1,5</v></c></row>)", "Invalid number in cell A1"},
      {"shared string index", R"(<row r="1"><c r="B1" t="s"><v>7</v></c></row>)", "Invalid shared string index"},
      {"cell reference", R"(<row r="1"><c r="1A"><v>1</v></c></row>)", "Invalid cell reference: 1A"},
      {"row number", R"(<row r="0"><c><v>1</v></c></row>)", "Invalid row number"},
      {"boolean", R"(<row r="1"><c r="A1" t="b"><v>yes</v></c></row>)", "Invalid boolean"},
      {"column past XFD", R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", "outside the 1,048,576 rows x 16,384 columns"},
      {"implied column past XFD", R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)", "outside"},
      {"cell row past the last", R"(<row r="1"><c r="A1048577"><v>1</v></c></row>)", "outside"},
      {"row number past the last", R"(<row r="1048577"><c><v>1</v></c></row>)", "outside"},
      {"implied row past the last", R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)", "outside"},
      {"unclosed elements", repeat("<a>", 20000), "nest too deeply"},
  };
  for (const auto& c : cases) {
    Book b;
    b.sheets = {{"S", c.sheet_data}};
    auto r = open_book("badsheet.xlsx", book_members(b));
    // Opening succeeds although the sheet is damaged; the error belongs to read_sheet().
    ASSERT_TRUE(r) << c.what;
    auto g = r->read_sheet(0);
    ASSERT_FALSE(g.ok()) << c.what;
    // Comparing a part of the message tells the intended refusal from any other failure, while the
    // wording around it stays free.
    EXPECT_NE(g.error().message().find(c.message_part), std::string::npos) << c.what << ": " << g.error().message();
  }
  // Two far-apart cells whose range's rows and columns alone pass the budget.
  budget::ScopedLimit limit(budget::stored_table_bytes(1048576, 0, 100));
  // CW is column 3 x 26 + 23 = 101, one more than the limit was computed for. The two cells
  // themselves are tiny; it is the range between them that is refused. The limit holds until the
  // end of the test, so further cases that need memory belong above it.
  Book b;
  b.sheets = {{"S", R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="CW1048576"><v>1</v></c></row>)"}};
  auto r = open_book("badsheet.xlsx", book_members(b));
  ASSERT_TRUE(r);
  auto g = r->read_sheet(0);
  ASSERT_FALSE(g.ok());
  EXPECT_NE(g.error().message().find("Sheet is too large to load (1048576 rows x 101 columns)"), std::string::npos)
      << g.error().message();
}

// Large sheets are read in pieces on worker threads: the result must be the
// one pass's, also when a piece cannot stand alone.
TEST(XlsxReader, PiecesGiveTheOnePassResult) {
  // The same cells go into three sheets: with row numbers, without them, and with a cell left
  // unclosed in row 2000. Each seventh row has a cell in column D, so row lengths differ, and
  // column C stays empty throughout.
  std::string rows, rows_without_numbers, broken;
  for (int i = 1; i <= 3000; ++i) {
    std::string n = std::to_string(i);
    std::string cells = "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                        "\" t=\"inlineStr\"><is><t>t &amp; " + n + "</t></is></c>" +
                        (i % 7 ? "" : "<c r=\"D" + n + "\" t=\"s\"><v>0</v></c>");
    rows += "<row r=\"" + n + "\">" + cells + "</row>\n";
    rows_without_numbers += "<row>" + cells + "</row>";
    broken += i == 2000 ? "<row r=\"2000\"><c r=\"A2000\"><v>1</v></row>" : "<row r=\"" + n + "\">" + cells + "</row>";
  }
  Book b;
  b.shared_strings = "<si><t>shared</t></si>";
  b.sheets = {{"rows", rows}, {"implied", rows_without_numbers}, {"broken", broken}};
  auto members = book_members(b);
  std::string dir = temp_dir("xlsx_pieces");
  auto zip = formats::ZipArchive::open(write_book(dir, "pieces.xlsx", members));
  ASSERT_TRUE(zip.ok());
  std::vector<Cell> sst{Cell::string("shared")};
  // No cell here has a style, so the context goes without number formats; the shared strings are
  // passed in directly instead of being read from the package.
  workbook::XlsxSheetContext ctx{&sst, nullptr, false};
  workbook::SheetReadOptions pieces;
  // A row takes roughly 100 bytes, so a piece holds about twenty rows and the sheet falls into
  // many pieces. With a minimum of 0 bytes, no sheet is too small to be split.
  pieces.block_bytes = 2000;
  pieces.min_parallel_bytes = 0;
  pieces.threads = 3;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  // The reader reports through this flag whether pieces were used. It is still true after the
  // first sheet, so the check on the second also shows that the reader sets it back to false.
  bool used_pieces = false;
  pieces.read_in_pieces = &used_pieces;
  for (const char* member : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    auto a = workbook::read_xlsx_sheet(*zip, member, ctx, pieces);
    // Rows without numbers cannot be split: that sheet is read in one pass.
    EXPECT_EQ(used_pieces, std::string(member) == "xl/worksheets/sheet1.xml");
    auto b1 = workbook::read_xlsx_sheet(*zip, member, ctx, one_pass);
    ASSERT_TRUE(a.ok() && b1.ok()) << member;
    EXPECT_EQ(a->rows.size(), 3000u);
    EXPECT_EQ(grid_rows(*a), grid_rows(*b1)) << member;
  }
  auto bad = workbook::read_xlsx_sheet(*zip, "xl/worksheets/sheet3.xml", ctx, pieces);
  auto bad1 = workbook::read_xlsx_sheet(*zip, "xl/worksheets/sheet3.xml", ctx, one_pass);
  ASSERT_FALSE(bad.ok());
  ASSERT_FALSE(bad1.ok());
  // Damage met in a piece must be reported exactly as the one pass reports it, so that the message
  // does not depend on how the sheet was split.
  EXPECT_EQ(bad.error().message(), bad1.error().message());
}

// A workbook saved for the 1904 system may repeat <workbookPr> in an extension
// of another namespace without the flag, and styles carry number formats of
// conditional formatting in <dxfs>: neither may change the cells.
TEST(XlsxReader, OnlyTheMainElementsSetDatesAndFormats) {
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  // Code 164 is declared as a number format and then twice more as a date, in places that do not
  // define cell formats. Cell A1 uses it and must stay 45292.0; if a later declaration won, it
  // would turn into a date.
  const std::string styles = std::string("<styleSheet xmlns=\"") + kMainNs + "\" xmlns:x14=\"" + x14 +
                             "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
                             "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs>"
                             "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></dxf></dxfs>"
                             "<extLst><ext uri=\"{x}\"><x14:slicerStyles><numFmt numFmtId=\"164\" formatCode=\"d\"/>"
                             "</x14:slicerStyles></ext></extLst></styleSheet>";
  // The date of B1 tells which system was used: 43830 is 1/1/2024 counted from 1904 and 12/31/2019
  // counted from 1900. The last case has a workbookPr in the main namespace but inside an
  // extension, so the namespace alone does not decide; its place does as well.
  struct Case {
    const char* what;
    std::string pr;   // inside <workbook>, before <sheets>
    std::string ext;  // inside <extLst>
    const char* dates;
  } cases[] = {
      {"flag, extension without", "<workbookPr date1904=\"1\"/>", "<x14:workbookPr defaultImageDpi=\"220\"/>",
       "1/1/2024"},
      {"no flag, extension with", "<workbookPr/>", "<x14:workbookPr date1904=\"1\"/>", "12/31/2019"},
      {"flag nested in an extension", "", "<workbookPr date1904=\"1\"/>", "12/31/2019"},
  };
  for (const auto& c : cases) {
    Book b;
    b.styles = styles;
    b.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>45292</v></c><c r="B1" s="2"><v>43830</v></c></row>)"}};
    auto members = book_members(b);
    // Only the workbook part is replaced. The relationships from book_members() still apply, so
    // the sheet has to keep the id rId1.
    for (auto& m : members) {
      if (m.name != "xl/workbook.xml") continue;
      m.data = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\" xmlns:x14=\"" + x14 +
               "\">" + c.pr + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><extLst><ext uri=\"{x}\">" +
               c.ext + "</ext></extLst></workbook>";
    }
    auto r = open_book("ext.xlsx", members);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(grid_rows(read(*r)), (V{std::string("[45292.0,\"") + c.dates + "\"]"})) << c.what;
  }
}

// Infinite and not-a-number values hold no value, whatever their style, as
// in the binary formats.
TEST(XlsxReader, NonFiniteNumbersAreNull) {
  Book b;
  b.styles = kStyles;
  // The four values that become null still count for the range, unlike cells with no value at all:
  // the row starts at column A and not at E, where the only finite number is.
  b.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>inf</v></c><c r="B1" s="2"><v>nan</v></c>)"
                    R"(<c r="C1" s="1"><v>-inf</v></c><c r="D1"><v>inf</v></c><c r="E1" s="1"><v>1</v></c></row>)"}};
  auto r = open_book("inf.xlsx", book_members(b));
  ASSERT_TRUE(r);
  EXPECT_EQ(grid_rows(read(*r)), (V{R"([null,null,null,null,"1/1/1900"])"}));
}

// Pieces of plain markup go to the row scanner, others to expat, and the
// workbook file is inflated directly: the result stays the one pass's.
TEST(XlsxReader, PiecesOfMixedMarkupFromTheFileGiveTheOnePassResult) {
  std::string rows;
  for (int i = 1; i <= 4000; ++i) {
    std::string n = std::to_string(i);
    // Nine of the 4000 rows have something the row scanner refuses: non-ASCII text with a line
    // break, a CDATA section or a comment. A piece holds about a dozen rows, so both parsers get
    // work within one sheet and their results have to join without a seam.
    std::string text = i % 997 == 0 ? "caf\xC3\xA9\r\n" : i % 1499 == 0 ? "<![CDATA[x<y]]>" : "a &lt; b &#233; " + n;
    rows += "<row r=\"" + n + "\"" + (i % 1201 == 0 ? "><!-- note -->" : ">") + "<c r=\"A" + n + "\" s='1'><v>" +
            std::to_string(45000 + i) + "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" + text +
            "</t></is></c><c r=\"C" + n + "\" t=\"s\"><v>" + std::to_string(i % 2) + "</v></c><c r=\"D" + n +
            "\" t=\"b\"><v>" + std::to_string(i % 2) + "</v></c><c r=\"E" + n + "\" t=\"e\"><v>#N/A</v></c></row>\n";
  }
  Book b;
  b.shared_strings = "<si><t>zero</t></si><si><t>one, longer than fifteen</t></si>";
  b.sheets = {{"rows", rows}};
  std::string path = write_book(temp_dir("xlsx_mixed"), "mixed.xlsx", book_members(b));
  auto zip = formats::ZipArchive::open(path);
  ASSERT_TRUE(zip.ok());
  std::vector<Cell> sst{Cell::string("zero"), Cell::string("one, longer than fifteen")};
  // Style 1 is the built-in date 14, which column A uses through s='1'. resolve() is called after
  // the last style has been added and before the formats are used.
  workbook::NumberFormats formats;
  formats.add_style(0);
  formats.add_style(14);
  formats.resolve();
  // The path at the end is what lets the reader go to the workbook file itself; the other contexts
  // in these tests leave it out.
  workbook::XlsxSheetContext ctx{&sst, &formats, false, path};
  workbook::SheetReadOptions pieces;
  pieces.block_bytes = 3000;
  pieces.min_parallel_bytes = 0;
  pieces.threads = 4;
  bool used_pieces = false;
  pieces.read_in_pieces = &used_pieces;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  auto a = workbook::read_xlsx_sheet(*zip, "xl/worksheets/sheet1.xml", ctx, pieces);
  auto b1 = workbook::read_xlsx_sheet(*zip, "xl/worksheets/sheet1.xml", ctx, one_pass);
  ASSERT_TRUE(a.ok() && b1.ok());
  EXPECT_TRUE(used_pieces);
  EXPECT_EQ(a->rows.size(), 4000u);
  EXPECT_EQ(grid_rows(*a), grid_rows(*b1));
}

// Wherever the sheet is cut into pieces, the grid (or the error) is the one
// pass's: rows given again later, error values over earlier cells, rows
// written right to left, rows without numbers after the cut.
TEST(XlsxReader, EveryCutGivesTheOnePassResult) {
  struct Case {
    const char* what;
    std::string rows;
  } cases[] = {
      {"an error over a cell of the same row given again",
       R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c></row>)"
       R"(<row r="1"><c r="B1" t="e"><v>#N/A</v></c></row><row r="3"><c r="B3"><v>4</v></c></row>)"},
      {"a row element repeated straight after itself",
       R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c><c r="C2"><v>3</v></c></row>)"
       R"(<row r="2"><c r="C2" t="e"><v>#REF!</v></c><c r="B2"><v>5</v></c></row>)"
       R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c></row><row r="3"><c r="A3"><v>6</v></c></row>)"},
      {"an error replaced by a value again",
       R"(<row r="4"><c r="B4" t="e"><v>#N/A</v></c><c r="C4"><v>1</v></c></row><row r="5"><c r="A5"><v>2</v></c></row>)"
       R"(<row r="4"><c r="B4"><v>7</v></c><c r="C4" t="e"><v>#DIV/0!</v></c></row>)"
       R"(<row r="4"><c r="D4" t="e"><v>#N/A</v></c></row>)"},
      {"rows right to left",
       R"(<row r="1"><c r="C1"><v>1</v></c><c r="B1" t="e"><v>#N/A</v></c><c r="A1"><v>3</v></c></row>)"
       R"(<row r="2"><c r="D2"><v>4</v></c><c r="B2"><v>5</v></c></row>)"
       R"(<row r="3"><c r="B3"><v>6</v></c><c r="A3"><v>7</v></c><c r="B3" t="e"><v>#N/A</v></c></row>)"
       R"(<row r="1"><c r="A1" t="e"><v>#N/A</v></c></row>)"},
      {"rows without numbers", R"(<row r="2"><c><v>1</v></c></row><row><c><v>2</v></c></row>)"
                               R"(<row r="3"><c r="B3" t="e"><v>#N/A</v></c></row><row><c><v>3</v></c></row>)"},
      {"a damaged cell late", R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)"
                              R"(<row r="1"><c r="B1" t="e"><v>#N/A</v></c></row><row r="3"><c r="A3"><v>z</v></c></row>)"},
  };
  // Brings a grid or an error into one text, so that a single comparison covers both. The first
  // row and column are included because the rows alone would not show a shifted grid. The case
  // starting at row 4 gives "3,0", then [null,7.0,null,null] and [2.0,null,null,null].
  auto outcome = [](const Result<workbook::SheetGrid>& g) -> std::string {
    if (!g.ok()) return "error: " + g.error().message();
    std::string out = std::to_string(g->first_row) + "," + std::to_string(g->first_col) + "\n";
    for (const auto& row : grid_rows(*g)) out += row + "\n";
    return out;
  };
  // The cases use no shared strings and no styles, so the context can leave both out. A new case
  // with t="s" or an s attribute would need them.
  workbook::XlsxSheetContext ctx{nullptr, nullptr, false};
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  for (const auto& c : cases) {
    Book b;
    b.sheets = {{"S", c.rows}};
    auto zip = formats::ZipArchive::open_memory(build_zip(book_members(b)));
    ASSERT_TRUE(zip.ok());
    const std::string member = "xl/worksheets/sheet1.xml";
    const std::string expected = outcome(workbook::read_xlsx_sheet(*zip, member, ctx, one_pass));
    // A piece is cut at the first row start at or after its size: one size
    // per row start cuts there first, and size 1 cuts before every row.
    std::vector<size_t> blocks{1};
    // The search starts at 1 to skip the first row, before which there is nothing to cut. In the
    // case without row numbers the first row is 32 characters long, so 32 is the first size added
    // after 1.
    for (size_t p = c.rows.find("<row", 1); p != std::string::npos; p = c.rows.find("<row", p + 1)) blocks.push_back(p);
    bool any_pieces = false;
    for (size_t block : blocks) {
      workbook::SheetReadOptions pieces;
      pieces.block_bytes = block;
      pieces.min_parallel_bytes = 0;
      pieces.threads = 2;
      bool used_pieces = false;
      pieces.read_in_pieces = &used_pieces;
      EXPECT_EQ(outcome(workbook::read_xlsx_sheet(*zip, member, ctx, pieces)), expected) << c.what << ", " << block;
      any_pieces |= used_pieces;
    }
    // Makes sure that at least one cut was really read in pieces; otherwise the loop would have
    // compared the one pass with itself. Damaged sheets and rows without numbers are exempt,
    // because for them falling back to one pass is a correct outcome.
    if (expected.rfind("error", 0) != 0 && c.rows.find("<row>") == std::string::npos) {
      EXPECT_TRUE(any_pieces) << c.what;
    }
  }
}

// A sheet whose texts do not fit beside what is held is refused, in pieces
// or in one pass (where the refusal comes from inside the XML parser), and
// what the read had counted is given back.
TEST(XlsxReader, ASheetPastTheBudgetIsRefusedAndGivesBackItsBytes) {
  // The texts alone come to about 3 MB, nearly three times the 1 MiB that the limit below leaves
  // free.
  std::string rows;
  for (int i = 1; i <= 3000; ++i) {
    std::string n = std::to_string(i);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + std::string(1000, 'x') + n +
            "</t></is></c></row>";
  }
  Book b;
  b.sheets = {{"S", rows}};
  auto zip = formats::ZipArchive::open_memory(build_zip(book_members(b)));
  ASSERT_TRUE(zip.ok());
  workbook::XlsxSheetContext ctx{nullptr, nullptr, false};
  workbook::SheetReadOptions pieces;
  pieces.block_bytes = 100000;
  pieces.min_parallel_bytes = 0;
  pieces.threads = 3;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  const std::string member = "xl/worksheets/sheet1.xml";
  // Held already: the budget has room for the sheet's bytes, not its texts.
  const CountedVector<char> held(size_t{8} << 20);
  for (const auto* options : {&pieces, &one_pass}) {
    // Taken anew for each way of reading and after the held block was counted, so the difference
    // further down shows only what the read itself left behind.
    const int64_t before = budget::counted_bytes();
    {
      // The limit ends with this block, so the same sheet can be read again afterwards under the
      // normal budget.
      budget::ScopedLimit limit(before + (1 << 20));
      // Running out of budget arrives as an exception and not as an error in the Result. A refusal
      // inside a worker thread therefore has to be carried over to the calling thread.
      EXPECT_THROW((void)workbook::read_xlsx_sheet(*zip, member, ctx, *options), std::bad_alloc);
    }
    // Other threads' batches blur the count by up to 64 KiB each.
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - before), 0.0, 1 << 20);
    // The second read shows that the refusal left nothing behind that would hinder a later one:
    // the same archive and options now give all 3000 rows.
    auto g = workbook::read_xlsx_sheet(*zip, member, ctx, *options);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->rows.size(), 3000u);
  }
}
