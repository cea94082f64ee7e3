// The xlsb reader on packages built record by record: cell kinds, number
// formats, the 1904 system, sheets, and damaged or forged parts.
#include <gtest/gtest.h>

#include "base/budget.h"
#include "workbook/xlsb_reader.h"
#include "xlsb/xlsb_writer.h"
#include "xls/grid_text.h"

using namespace tavlin;
using namespace xlsb_test;

namespace {

// A failure to open and a failure to read the sheet come back the same way, so callers need not
// know at which stage a damaged package was refused.
Result<workbook::SheetGrid> read(const std::string& bytes, size_t sheet = 0) {
  auto wb = workbook::open_xlsb_bytes(bytes);
  if (!wb) return std::move(wb).error();
  return (*wb)->read_sheet(sheet);
}

// The book keeps its default single cell style with number format 0, so cells here must use style
// 0 unless the test replaces cell_xfs.
Book one_sheet(std::string cells) {
  Book b;
  b.sheets.push_back({"S", std::move(cells)});
  return b;
}

// The innermost message of a failure, or "(loaded)".
std::string failure(const std::string& bytes) {
  auto g = read(bytes);
  return g ? "(loaded)" : g.error().chain().front();
}

}  // namespace

TEST(XlsbReader, CellKindsStylesAndUsedRange) {
  Book b;
  b.strings = {"shared", "Ωmega 😀"};
  // The quoted d in the second format is literal text, so the format must not be taken for a date:
  // the 3.5 written with it stays a number.
  b.formats = {{164, "yyyy-mm-dd;@"}, {165, "0.00\" d\""}};
  // Cells name these by position: style 1 is format 14, style 2 is 164 and style 3 is 165.
  b.cell_xfs = {0, 14, 164, 165};
  // In a raw RK value bit 1 marks an integer and bit 0 a division by 100: (5 << 2) | 2 reads as 5,
  // and (1234 << 2) | 3 as 12.34. The date 45292.75 loses its time of day in the expected text.
  std::string cells = row(1) + blank(0) + rk(2, (5u << 2) | 2) + rk(3, (1234u << 2) | 3) + real(4, 45292.75, 1) +
                      real(5, 45292.0, 2) + real(6, 3.5, 3);
  cells += row(2) + isst(2, 0) + isst(3, 1) + inline_text(4, "inline") + boolean(5, true) + error(6, 0x07) + rich(7, "rich");
  cells += row(3) + fmla_text(2, "ftext") + fmla_num(3, 2.0, 2) + fmla_bool(4, false) + fmla_error(5, 0x2A);
  cells += row(9) + blank(9);  // formatting only: outside the used range
  b.sheets.push_back({"S", cells});
  auto g = read(package(b));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->first_row, 1u);
  // The blank in column 0 does not count, and the rich text in column 7 is the last value, so
  // columns 2 to 7 give a width of 6.
  EXPECT_EQ(g->first_col, 2u);
  EXPECT_EQ(g->width, 6u);
  EXPECT_EQ(grid_text(*g),
            "5.0,12.34,\"1/1/2024\",\"1/1/2024\",3.5,null,\n"
            "\"shared\",\"Ωmega 😀\",\"inline\",true,null,\"rich\",\n"
            "\"ftext\",\"1/2/1900\",false,null,null,null,\n");
}

// Cells of a row may come in any column order; a later cell at the same
// place wins.
TEST(XlsbReader, RowsWrittenRightToLeft) {
  std::string cells = row(0);
  // The decrement happens inside the test, so c runs 4, 3, 2, 1 and column 0 stays unwritten.
  for (uint32_t c = 5; c-- > 1;) cells += rk(c, (c << 2) | 2);
  // Column 2 already holds 2.0 from the loop; the 9.5 must replace it.
  cells += real(2, 9.5) + row(1) + inline_text(3, "x") + inline_text(1, "y");
  auto g = read(package(one_sheet(cells)));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->first_col, 1u);
  EXPECT_EQ(grid_text(*g), "1.0,9.5,3.0,4.0,\n\"y\",null,\"x\",null,\n");
}

TEST(XlsbReader, Date1904) {
  // Day 0 is a valid date in the 1904 system. The two cells reach the date conversion from a real
  // and from an RK value.
  Book b = one_sheet(row(0) + real(0, 0.0, 1) + rk(1, (1u << 2) | 2, 1));
  b.cell_xfs = {0, 22};
  b.date1904 = true;
  auto g = read(package(b));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "\"1/1/1904\",\"1/2/1904\",\n");
}

TEST(XlsbReader, SheetsHiddenAndCharts) {
  Book b;
  // The third value is the sheet's state and the fourth marks a chart sheet.
  b.sheets = {{"Visible", row(0) + inline_text(0, "v")}, {"Hidden", row(0) + inline_text(0, "h"), 1},
              {"VeryHidden", "", 2}, {"Chart", "", 0, true}};
  auto wb = workbook::open_xlsb_bytes(package(b));
  ASSERT_TRUE(wb) << wb.error().message();
  EXPECT_EQ((*wb)->sheet_names(), (std::vector<std::string>{"Visible", "Hidden", "VeryHidden", "Chart"}));
  auto hidden = (*wb)->read_sheet(1);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(grid_text(*hidden), "\"h\",\n");
  auto very = (*wb)->read_sheet(2);
  ASSERT_TRUE(very);
  // A sheet without cells is a success with width 0, unlike the chart below.
  EXPECT_EQ(very->width, 0u);
  auto chart = (*wb)->read_sheet(3);
  // The chart keeps its place in the list of names, so indexes still follow the workbook's order,
  // but reading it is an error.
  ASSERT_FALSE(chart);
  EXPECT_EQ(chart.error().message(), "Sheet 'Chart' is a chart and holds no cells");
}

TEST(XlsbReader, MemberNamesWithBackslashesOrOtherCase) {
  auto members = parts(one_sheet(row(0) + inline_text(0, "ok")));
  // Only the archive member is renamed. The relationship still points to worksheets/sheet1.bin, so
  // the lookup has to bridge both the separators and the case.
  for (auto& [name, data] : members) {
    if (name == "xl/worksheets/sheet1.bin") name = "xl\\worksheets\\Sheet1.bin";
  }
  auto g = read(zip_parts(members));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "\"ok\",\n");
}

TEST(XlsbReader, DamagedPartsFailClearly) {
  const std::string ok_cell = row(0) + real(0, 1.0);
  // Replaces the whole part, so a case supplies its own begin record (145) and may leave out
  // everything after the damage.
  auto with_sheet_part = [](const std::string& sheet_bytes) {
    auto members = parts(one_sheet(""));
    for (auto& [name, data] : members)
      if (name == "xl/worksheets/sheet1.bin") data = sheet_bytes;
    return zip_parts(members);
  };
  // Drops one member while the relationships go on naming it.
  auto without = [](const std::string& member) {
    auto members = parts(one_sheet(row(0) + real(0, 1.0)));
    std::erase_if(members, [&](const auto& m) { return m.first == member; });
    return zip_parts(members);
  };
  std::string cut = sheet_part({"S", ok_cell});
  // The two end records take 6 of the 12 bytes; the other 6 come off the real's 16 data bytes,
  // leaving 10 where its header promises 16.
  cut.resize(cut.size() - 12);  // inside the BrtCellReal record
  // A null message means that only the failure matters, not its wording.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a zip", "this is not a zip archive", nullptr},
      {"no workbook part", without("xl/workbook.bin"), "Not an xlsb workbook: no workbook part"},
      {"no sheet part", without("xl/worksheets/sheet1.bin"), "Damaged xlsb workbook: missing part xl/worksheets/sheet1.bin"},
      {"record cut short", with_sheet_part(cut), "Truncated xlsb record"},
      {"record type of three bytes", with_sheet_part(rec(145) + "\x81\x81\x81\x01\x00"), "Damaged xlsb record header"},
      {"size of five bytes", with_sheet_part(rec(145) + "\x05\xff\xff\xff\xff\x0f"), "Damaged xlsb record header"},
      {"short cell record", with_sheet_part(rec(145) + row(0) + rec(5, u32(0) + u32(0))),
       "Damaged xlsb workbook: cell record is truncated"},
      {"short row record", with_sheet_part(rec(145) + rec(0, "ab")), "Damaged xlsb workbook: row record is truncated"},
      {"string longer than its record", with_sheet_part(rec(145) + row(0) + rec(6, u32(0) + u32(0) + u32(1000) + "ab")),
       "Damaged xlsb workbook: cell record is truncated"},
      {"shared string out of range", with_sheet_part(rec(145) + row(0) + isst(0, 7)),
       "Damaged xlsb workbook: cell names a shared string that does not exist"},
      {"row beyond the sheet", with_sheet_part(rec(145) + row(0) + real(0, 1) + row(1048576) + real(0, 2)),
       "Damaged xlsb workbook: cell lies outside the 1,048,576 rows x 16,384 columns of a sheet"},
      {"column beyond the sheet", with_sheet_part(rec(145) + row(0) + real(0, 1) + real(0xFFFFFFF0, 2)),
       "Damaged xlsb workbook: cell lies outside the 1,048,576 rows x 16,384 columns of a sheet"},
  };
  for (const auto& c : cases) {
    std::string got = failure(c.bytes);
    if (c.message) {
      EXPECT_EQ(got, c.message) << c.what;
    } else {
      EXPECT_NE(got, "(loaded)") << c.what;
    }
  }
}

TEST(XlsbReader, AbsurdStringCountIsCappedByTheData) {
  Book b = one_sheet(row(0) + isst(0, 0));
  b.strings = {"only"};
  auto members = parts(b);
  // The replaced begin record is 11 bytes long: two for type 159, one for the size and eight for
  // the two counts. What follows it, the single string and the end record, is kept.
  for (auto& [name, data] : members)
    if (name == "xl/sharedStrings.bin") data = rec(159, u32(0xFFFFFFFF) + u32(0xFFFFFFFF)) + data.substr(11);
  auto g = read(zip_parts(members));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "\"only\",\n");
}

// A few kilobytes with cells at A1 and far down a wide last row: the rows
// store only their cells, so the whole sheet's range loads at little cost.
TEST(XlsbReader, FarApartCellsCostOnlyThemselves) {
  // Row 1048575 and column 16383 are the last ones a sheet can have, counted from zero.
  std::string cells = row(0) + real(0, 1) + row(1048575) + real(16383, 2);
  auto g = read(package(one_sheet(cells)));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->width, 16384u);
  ASSERT_EQ(g->rows.size(), 1048576u);
  uint64_t stored = 0;
  for (const Row& r : g->rows) stored += r.stored();
  // The first row stores its one cell. The last stores all columns up to its only value, 16384 of
  // them, and the rows between store nothing.
  EXPECT_EQ(stored, 1u + 16384u);
  EXPECT_EQ(g->rows[0][0], Cell::real(1));
  EXPECT_EQ(g->rows.back()[16383], Cell::real(2));
  // A column before the value reads as null although nothing was written there.
  EXPECT_TRUE(g->rows.back()[0].is_null());
}

// The rows and columns of the used range still count: when they alone pass
// the budget, the sheet is refused while its cells arrive, before any grid.
TEST(XlsbReader, FarApartCellsPastTheBudgetAreRefusedBeforeAnyGrid) {
  // The limit allows for all 1048576 rows but only 100 columns. The cells below span columns 0 to
  // 100, which is 101, one too many.
  budget::ScopedLimit limit(budget::stored_table_bytes(1048576, 0, 100));
  std::string cells = row(0) + rk(0, (1u << 2) | 2) + row(1048575) + rk(100, (2u << 2) | 2);
  std::string bytes = package(one_sheet(cells));
  // The package itself is tiny, so the refusal can only come from the range its cells span.
  EXPECT_LT(bytes.size(), 5000u);
  EXPECT_EQ(failure(bytes), "Sheet is too large to load (1048576 rows x 101 columns)");
}
