// Large xlsb sheets are decoded in pieces on worker threads: every sheet must
// give the one pass's grid, or its error.
#include <gtest/gtest.h>

#include "formats/zip_reader.h"
#include "workbook/xlsb_sheet.h"
#include "xls/grid_text.h"
#include "xlsb/xlsb_writer.h"

using namespace tavlin;
using namespace xlsb_test;

namespace {

// The default Book lists no sheets, so the sheet part is added by hand. That is enough here
// because the tests pass the member's name straight to read_xlsb_sheet() and never open the
// workbook.
std::string sheet_with(const std::string& cells) {
  auto members = parts(Book{});
  members.emplace_back("xl/worksheets/sheet1.bin", sheet_part({"S", cells}));
  return zip_parts(members);
}

// Turns a grid or a failure into one string, so a single comparison covers both. Position and
// width go in front because equal cell text at another offset would otherwise pass.
std::string outcome(const Result<workbook::SheetGrid>& g) {
  if (!g) return "error: " + g.error().message();
  return std::to_string(g->first_row) + "," + std::to_string(g->first_col) + "," + std::to_string(g->width) + "\n" +
         grid_text(*g);
}

}  // namespace

TEST(XlsbPieces, PiecesGiveTheOnePassResult) {
  std::string plain, repeated, backwards, damaged;
  for (uint32_t i = 0; i < 3000; ++i) {
    // Each row mixes cell kinds: row 5 holds the integer 5 (raw 22), a date, shared string 1, "t5"
    // and, as every fifth row does, an error in place of the boolean.
    std::string cells = rk(0, (i << 2) | 2) + real(1, 45292.5 + i, 1) + isst(2, i % 2) + inline_text(3, "t" + std::to_string(i)) +
                        (i % 5 ? boolean(4, i % 2) : error(4, 7));
    plain += row(i) + cells;
    // A row number given twice in a row: a later error cell or value lands on the earlier cells.
    repeated += row(i / 2) + (i % 2 ? error(0, 7) + real(5, i) : cells);
    backwards += row(3000 - i) + cells;
    // Row 2500 names shared string 99 of two, so the failure comes after thousands of good rows
    // have been decoded.
    damaged += row(i) + (i == 2500 ? isst(0, 99) : cells);
  }
  struct Case {
    const char* what;
    std::string cells;
  } cases[] = {
      {"plain rows", plain},
      {"rows given twice", repeated},
      {"rows backwards", backwards},
      {"cells before the first row record", real(7, 1.0) + plain},
      {"a bad cell late in the sheet", damaged},
      {"a record cut short at the end", plain + rec(5, u32(0) + u32(0)).substr(0, 5)},
  };
  std::vector<Cell> sst{Cell::string("zero"), Cell::string("one, a longer shared text")};
  workbook::NumberFormats formats;
  // A cell's style is an index into the formats in the order added, so style 1 in the cells above
  // means format 14, a date.
  formats.add_style(0);
  formats.add_style(14);
  formats.resolve();
  // The context holds pointers, so the strings and formats must outlive every read made with it.
  workbook::XlsbSheetContext ctx{&sst, &formats, false};
  workbook::SheetReadOptions pieces;
  pieces.block_bytes = 1000;  // pieces of uneven numbers of rows
  pieces.min_parallel_bytes = 0;
  pieces.threads = 3;
  // One flag serves all cases and is not reset between them, so the reader must write false itself
  // after a case that left it true.
  bool used_pieces = false;
  pieces.read_in_pieces = &used_pieces;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  for (const auto& c : cases) {
    auto zip = formats::ZipArchive::open_memory(sheet_with(c.cells));
    ASSERT_TRUE(zip.ok()) << c.what;
    auto a = workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, pieces);
    auto b = workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, one_pass);
    EXPECT_EQ(outcome(a), outcome(b)) << c.what;
    // Pieces must be reported exactly when the sheet is good; for a failing sheet the flag must
    // read false while the error still equals the one pass's.
    EXPECT_EQ(used_pieces, b.ok()) << c.what;
  }
}

TEST(XlsbPieces, EmptyAndTinySheets) {
  workbook::NumberFormats formats;
  formats.resolve();
  std::vector<Cell> sst;
  workbook::XlsbSheetContext ctx{&sst, &formats, false};
  workbook::SheetReadOptions pieces;
  pieces.block_bytes = 1;
  pieces.min_parallel_bytes = 0;
  pieces.threads = 2;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  // No records at all, a row without cells, a grid that starts away from A1, and a cell with no
  // row record before it.
  for (const std::string& cells : {std::string(), row(0), row(4) + real(2, 1.5), real(0, 1.0)}) {
    auto zip = formats::ZipArchive::open_memory(sheet_with(cells));
    ASSERT_TRUE(zip.ok());
    EXPECT_EQ(outcome(workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, pieces)),
              outcome(workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, one_pass)))
        << cells.size();
  }
}

// Wherever the sheet is cut, a row given again after other rows folds as in
// one pass: its later error cells clear the earlier values.
TEST(XlsbPieces, EveryCutGivesTheOnePassResult) {
  // In the first sheet row 0 returns after row 1, and its error clears the 2 in column 1. In the
  // second, row 1 returns twice: the 1 in column 2 and then the 3 in column 0 are cleared, which
  // leaves only the 5 in column 1.
  const std::string cases[] = {
      row(0) + real(0, 1) + real(1, 2) + row(1) + real(0, 3) + row(0) + error(1, 7) + row(2) + real(1, 4),
      row(1) + real(2, 1) + error(1, 7) + real(0, 3) + row(2) + real(3, 4) + row(1) + real(1, 5) + error(2, 42) +
          row(3) + fmla_error(0, 7) + row(1) + error(0, 7),
  };
  workbook::NumberFormats formats;
  formats.resolve();
  std::vector<Cell> sst;
  workbook::XlsbSheetContext ctx{&sst, &formats, false};
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  for (const auto& cells : cases) {
    auto zip = formats::ZipArchive::open_memory(sheet_with(cells));
    ASSERT_TRUE(zip.ok());
    const std::string expected = outcome(workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, one_pass));
    // Each block size moves the cuts. The first sheet's records take 159 bytes (four rows of 19,
    // four reals of 18, one error of 11), so it is read 159 times.
    for (size_t block = 1; block <= cells.size(); ++block) {
      workbook::SheetReadOptions pieces;
      pieces.block_bytes = block;
      pieces.min_parallel_bytes = 0;
      pieces.threads = 2;
      bool used_pieces = false;
      pieces.read_in_pieces = &used_pieces;
      EXPECT_EQ(outcome(workbook::read_xlsb_sheet(*zip, "xl/worksheets/sheet1.bin", ctx, pieces)), expected) << block;
      // Without this check a reader that fell back to one pass would match the expected text
      // trivially.
      EXPECT_TRUE(used_pieces);
    }
  }
}
