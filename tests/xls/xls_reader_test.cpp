// The xls reader on workbooks built record by record: cell kinds, strings
// across CONTINUE records, formulas, code pages, sheets, and damaged files.
#include <gtest/gtest.h>

#include "table/table.h"
#include "workbook/xls_reader.h"
#include "xls/biff_builder.h"
#include "xls/grid_text.h"

using namespace tavlin;
using namespace xls_test;

namespace {

// Feeds workbooks built in memory to the xls reader and compares sheet names, cell text and error
// messages with exact expected values. Most tests join records into globals and a sheet body,
// which biff8_file wraps in a workbook stream and a compound file; read then opens those bytes and
// returns one sheet, passing on a failure to open as its own error. Tests that need several
// sheets, BIFF5, a bare file or forged sector tables build their bytes themselves. Cells refer to
// formats and shared strings by position, so the order of records in the globals matters.
Result<workbook::SheetGrid> read(const std::string& file_bytes, size_t sheet = 0) {
  auto wb = workbook::open_xls_bytes(file_bytes);
  if (!wb) return std::move(wb).error();
  return (*wb)->read_sheet(sheet);
}

// The body goes in without BOF and EOF, which workbook_stream adds. Pass an empty `globals` when
// no cell needs a format or a shared string.
std::string biff8_file(const std::string& globals, const std::string& body) {
  return compound_file("Workbook", workbook_stream(globals, {{"Sheet1", body}})).bytes;
}

}  // namespace

// The last argument of number() is a position in the XF list, not a format id: XF 2 leads to
// format 164, the custom date. Reordering the xf() calls changes which cells are dates.
TEST(XlsReader, NumberKindsDatesAndUsedRange) {
  // XF 0 general, XF 1 built-in date (14), XF 2 custom date code, XF 3 a
  // custom number code whose text mentions "d" only inside quotes.
  std::string globals = format8(164, "dd.mm.yyyy") + format8(165, "0.0\" days\"") + xf(0) + xf(14) + xf(164) + xf(165);
  // Claims 60000 rows and 200 columns. The origin and width checked below must come from the cells
  // that hold values instead.
  std::string body = rec(0x0200, u32(0) + u32(60000) + u16(0) + u16(200) + u16(0));  // forged DIMENSIONS
  // These corners would stretch the grid to rows and columns 0 to 9 if blanks counted towards the
  // used range.
  body += blank(0, 0) + blank(9, 9);                                            // blanks hold no value
  // Bit 1 of an RK value marks an integer held in the upper 30 bits: (5 << 2) | 2 is 22, read back
  // as 22 >> 2 = 5.
  body += rk(2, 2, (5u << 2) | 2);                                                // integer 5
  // Bit 0 asks for a division by 100, so the integer 1234 becomes 12.34.
  body += rk(2, 3, (1234u << 2) | 2 | 1);                                         // 12.34
  // With both low bits clear, the value is the high half of a double whose low half is zero;
  // 0x3FF00000 gives 1.0.
  body += rk(2, 4, 0x3FF00000u);                                                  // float 1.0
  body += number(3, 2, 45292.75, 1) + number(3, 3, 45292.0, 2) + number(3, 4, 2.5, 3);
  // MULRK: row 4, columns 2..4, the middle one a date.
  body += rec(0x00BD, u16(4) + u16(2) + u16(0) + u32((7u << 2) | 2) + u16(1) + u32((60u << 2) | 2) + u16(0) +
                          u32((8u << 2) | 2) + u16(4));
  auto g = read(biff8_file(globals, body));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->first_row, 2u);
  EXPECT_EQ(g->first_col, 2u);
  EXPECT_EQ(g->width, 3u);
  // Whole numbers come out as floats, and the .75 of serial 45292.75 (18:00) does not show in the
  // date. Serial 60 is Excel's nonexistent 29 February 1900 and is expected as 2/28/1900.
  EXPECT_EQ(grid_text(*g),
            "5.0,12.34,1.0,\n"
            "\"1/1/2024\",\"1/1/2024\",2.5,\n"
            "7.0,\"2/28/1900\",8.0,\n");
}

TEST(XlsReader, SharedStringsAcrossContinueRecords) {
  // String 0 starts 8-bit and goes on 16-bit in the CONTINUE record; string 1
  // is rich text (runs) with phonetic data, both running into the next CONTINUE;
  // string 2 lies wholly in the last CONTINUE record.
  std::string s0_head = u16(6) + u8(0) + "abc";
  // The head promises 6 characters but the record ends after "abc", so the reader must fetch the
  // other 3 from the next record.
  std::string sst = rec(0x00FC, u32(3) + u32(3) + s0_head);
  // The leading flag byte is there because the break falls inside characters; it sets the width
  // anew for the rest of the string.
  std::string cont1 = u8(1) + chars16(u"\u0416\u00e9z");  // flag byte, then 3 wide characters
  // Flags 0x0C announce both extras: a run count of 2 (4 bytes each) and a phonetic size of 6
  // stand before the characters, the data itself after them.
  std::string s1 = u16(2) + u8(0x0C) + u16(2) + u32(6) + "hi" + u32(0) + u32(1);  // runs (8 bytes) + phonetic (6)
  cont1 += s1.substr(0, s1.size() - 4);                        // cut inside the run data
  // No flag byte starts this record, since the break falls in run data. Taking one here would
  // shift the reader by a byte and spoil string 2, whose count of 3 covers a surrogate pair and
  // "!".
  std::string cont2 = s1.substr(s1.size() - 4) + std::string(6, '\x07') + ustr16(u"\U0001F600!");
  std::string globals = sst + rec(0x003C, cont1) + rec(0x003C, cont2);
  // String 1 is used twice, and row 1 has a single cell, so its other two columns must read as
  // null.
  std::string body = labelsst(0, 0, 0) + labelsst(0, 1, 1) + labelsst(0, 2, 2) + labelsst(1, 0, 1);
  auto g = read(biff8_file(globals, body));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "\"abcЖéz\",\"hi\",\"😀!\",\n\"hi\",null,null,\n");
}

TEST(XlsReader, FormulaResultsBooleansErrorsAndLabels) {
  // A special result has 0xFFFF in its last two bytes, where a plain double such as 3.5 has its
  // sign and exponent. In order these give a number, true, an error read as null, and empty text,
  // which is "" and not null.
  std::string body = formula_num(0, 0, 3.5) + formula_special(0, 1, 1, 1) + formula_special(0, 2, 2, 0x07) +
                     formula_special(0, 3, 3, 0);
  // A text result comes in the STRING record after the formula, here split
  // over a CONTINUE record that switches to 16-bit characters.
  body += formula_special(1, 0, 0, 0) + rec(0x04BC, std::string(8, '\0'))  // SHRFMLA in between
          + rec(0x0207, u16(4) + u8(0) + "ab") + rec(0x003C, u8(1) + chars16(u"\u00fc\u4e2d"));
  // The last argument tells a boolean from an error code: 0 with false is the value false, while
  // 0x2A with true is an error and reads as null.
  body += boolerr(1, 1, 0, false) + boolerr(1, 2, 0x2A, true) + label8(1, 3, "plain");
  // A STRING record without a pending formula is ignored.
  body += rec(0x0207, ustr("stray"));
  auto g = read(biff8_file("", body));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "3.5,true,null,\"\",\n\"abü中\",false,null,\"plain\",\n");
}

TEST(XlsReader, Date1904AndErrorCellsKeepTheirPlace) {
  // The 0x0022 record with value 1 switches the workbook to the 1904 date system, where serial 0
  // is 1/1/1904.
  std::string globals = rec(0x0022, u16(1)) + xf(0) + xf(14);
  // The error reads as null but still counts towards the used range, unlike a blank: cell (5, 3)
  // makes the grid 6 rows by 4 columns.
  std::string body = number(0, 0, 0, 1) + boolerr(5, 3, 0x07, true);
  auto g = read(biff8_file(globals, body));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->rows.size(), 6u);
  EXPECT_EQ(g->width, 4u);
  EXPECT_EQ(g->rows[0][0].str(), "1/1/1904");
  EXPECT_TRUE(g->rows[5][3].is_null());
}

TEST(XlsReader, SheetsHiddenChartsModulesAndEmbeddedCharts) {
  // A chart nested in the sheet has its own BOF and EOF. A reader that stopped at the inner EOF
  // would lose the 2 in row 1, and one that ignored the nesting would let 99 into cell (0, 0).
  std::string chart_stream = bof(0x0600, 0x0020) + number(0, 0, 99) + eof();
  std::vector<Sheet> sheets = {
      {"Visible", number(0, 0, 1) + chart_stream + number(1, 0, 2)},
      {"Hidden", label8(0, 0, "h"), 0, 1},
      {"Chart1", "", 2, 0, 0x0020},
      {"Module1", "", 6, 0, 0x0006},
  };
  auto wb = workbook::open_xls_bytes(compound_file("Workbook", workbook_stream("", sheets)).bytes);
  ASSERT_TRUE(wb) << wb.error().message();
  // Hidden sheets and charts are listed, modules are not, so index 3 lies past the end and reading
  // it fails below.
  EXPECT_EQ((*wb)->sheet_names(), (std::vector<std::string>{"Visible", "Hidden", "Chart1"}));
  auto first = (*wb)->read_sheet(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(grid_text(*first), "1.0,\n2.0,\n");  // the chart's own cells are not the sheet's
  auto hidden = (*wb)->read_sheet(1);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(grid_text(*hidden), "\"h\",\n");
  auto chart = (*wb)->read_sheet(2);
  ASSERT_FALSE(chart);
  EXPECT_EQ(chart.error().message(), "Sheet 'Chart1' is a chart and holds no cells");
  EXPECT_FALSE((*wb)->read_sheet(3));
}

TEST(XlsReader, Biff5TextFollowsTheCodePage) {
  struct Case {
    uint16_t codepage;
    // A hex escape takes in every hex digit that follows, so "\xfc" is split from "adowno" and the
    // "a" after \xf0 is written \x61.
    std::string bytes;
    std::string text;
  } cases[] = {
      {1251, "\xcf\xf0\xe8\xe2\xe5\xf2 \x98", "Привет \u0098"},
      {1252, "caf\xe9 \x80", "café €"},
      {1250, "\x9c\xb9", "śą"},
      {10000, "\x8e\xa5", "é•"},
      {10029, "\xfc" "adowno\xe6\x8d", "Ładowność"},
      // Double-byte pages: a trail byte may look like ASCII ('{' after 0x96).
      {932, "\x93\xfa\x96\x7b\x7b\x83\x65\x83\x58\x83\x67\x7d", "日本{テスト}"},
      {936, "\xd6\xd0\xce\xc4", "中文"},
      {949, "\xc7\xd1\xb1\xb9\xbe\xee", "한국어"},
      {950, "\xa4\xa4\xa4\xe5", "中文"},
      {1253, "\xc1\xe8\xde\xed\xe1", "Αθήνα"},
      {1254, "A\xf0\x61\xe7 \xfei\xfe", "Ağaç şiş"},
      {1255, "\xf9\xec\xe5\xed", "שלום"},
      {1256, "\xd3\xe1\xc7\xe3", "سلام"},
      {1257, "\xc0\xfeuolas", "Ąžuolas"},
      {874, "\xe4\xb7\xc2", "ไทย"},
      {866, "\x84\xa0\xad\xad\xeb\xa5", "Данные"},
      {437, "\xe9\xab", "Θ½"},
      {850, "caf\x82", "café"},
      {10007, "\x84\xe0\xed\xed\xfb\xe5", "Данные"},
      {932, "\x93", "\uFFFD"},  // a lead byte cut off at the end
      {1361, "\xe9", "é"},        // no converter for it: Latin 1
  };
  for (const auto& c : cases) {
    std::string globals = rec(0x0042, u16(c.codepage));
    std::string body = label5(0, 0, c.bytes);
    // The same bytes serve as sheet name and cell text, so both paths must decode through the code
    // page. BIFF5 text has no flag byte, hence label5 and version 0x0500.
    auto cf = compound_file("Book", workbook_stream(globals, {{c.bytes, body}}, 0x0500));
    auto wb = workbook::open_xls_bytes(cf.bytes);
    ASSERT_TRUE(wb) << wb.error().message();
    EXPECT_EQ((*wb)->sheet_names().at(0), c.text) << c.codepage;
    auto g = (*wb)->read_sheet(0);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_EQ(g->rows.at(0)[0].str(), c.text) << c.codepage;
  }
}

// Excel 3 and 4 files hold one worksheet; formats are numbered in order.
TEST(XlsReader, SingleSheetBiff3AndBiff4Files) {
  // The two versions differ in record ids and in FORMAT layout: the second puts two more bytes
  // before the length, which `format` hides from the loop.
  struct Case {
    uint16_t bof, format_id, xf_id;
    std::string (*format)(const std::string&);
  } cases[] = {
      {0x0209, 0x001E, 0x0243, [](const std::string& c) { return u8(static_cast<uint8_t>(c.size())) + c; }},
      {0x0409, 0x041E, 0x0443, [](const std::string& c) { return u16(0) + u8(static_cast<uint8_t>(c.size())) + c; }},
  };
  for (const auto& c : cases) {
    // The file starts directly with BOF, with no compound file around it, and the next record
    // selects 1904 dates.
    std::string file = rec(c.bof, u16(0) + u16(0x0010) + u16(0)) + rec(0x0022, u16(1));
    file += rec(c.format_id, c.format("General")) + rec(c.format_id, c.format("d-mmm-yy"));
    // The second byte of each XF is its format's position: XF 0 takes "General" and XF 1 takes
    // "d-mmm-yy".
    file += rec(c.xf_id, u8(0) + u8(0) + std::string(10, '\0')) + rec(c.xf_id, u8(0) + u8(1) + std::string(10, '\0'));
    // Serial 1 through XF 1 is one day after 1/1/1904, so 1/2/1904; 1.5 through XF 0 stays a
    // number.
    file += label5(0, 0, "caf\xe9") + number(0, 1, 1.0, 1) + number(0, 2, 1.5, 0) + eof();
    // Nothing in these records names the sheet, so the name comes from the second argument.
    auto wb = workbook::open_xls_bytes(file, "Report");
    ASSERT_TRUE(wb) << wb.error().message();
    EXPECT_EQ((*wb)->sheet_names(), std::vector<std::string>{"Report"});
    auto g = (*wb)->read_sheet(0);
    ASSERT_TRUE(g) << g.error().message();
    EXPECT_EQ(grid_text(*g), "\"café\",\"1/2/1904\",1.5,\n") << c.bof;
  }
}

TEST(XlsReader, DamagedWorkbooksFailClearly) {
  auto sheet_file = [](const std::string& body) { return biff8_file("", body); };
  std::string good_stream = workbook_stream("", {{"S", number(0, 0, 1)}});
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Each case has one defect and the exact message for it. Limits are tested just past the edge
  // where possible: column 256 is the first beyond 0 to 255. The overlong record claims 65520
  // bytes in a stream padded to only 4096.
  std::vector<Case> cases = {
      {"not a compound file", "PK\3\4 whatever", "Not an xls workbook"},
      {"empty", "", "Not an xls workbook"},
      {"encrypted", biff8_file(rec(0x002F, u16(1) + std::string(52, '\0')), ""),
       "The workbook is encrypted (password-protected)"},
      {"no workbook stream", compound_file("Other", good_stream).bytes, "The compound file holds no Excel workbook"},
      {"unterminated globals", compound_file("Workbook", bof(0x0600, 5) + rec(0x0042, u16(1200))).bytes,
       "Damaged xls workbook: workbook globals are truncated"},
      {"sheet offset outside the stream",
       compound_file("Workbook", bof(0x0600, 5) + rec(0x0085, u32(1u << 30) + u16(0) + u8(1) + u8(0) + "S") + eof())
           .bytes,
       "Damaged xls workbook: sheet position lies outside the workbook"},
      {"truncated cell record", sheet_file(rec(0x0203, u16(0) + u16(0))), "Damaged xls workbook: cell record is truncated"},
      {"record running past the end", sheet_file(u16(0x0203) + u16(0xFFF0) + "abc"), "Damaged xls workbook: sheet is truncated"},
      {"shared string out of range", sheet_file(labelsst(0, 0, 5)),
       "Damaged xls workbook: cell names a shared string that does not exist"},
      {"column beyond the sheet", sheet_file(number(0, 256, 1.0)),
       "Damaged xls workbook: cell lies outside the 256 columns of a sheet"},
      {"Excel 2 file", rec(0x0009, u16(2) + u16(0x10)) + eof(), "Excel 2 worksheets are not supported"},
      {"BIFF8 BOF outside a compound file", bof(0x0600, 5) + eof(), "Not an xls workbook"},
  };
  // Damage may surface on opening or on reading the sheet, and either is accepted. "(loaded)"
  // matches no expected message, so a damaged file that reads without error fails the test.
  for (const auto& c : cases) {
    auto wb = workbook::open_xls_bytes(c.bytes);
    std::string message = wb ? "" : wb.error().message();
    if (wb) {
      auto g = (*wb)->read_sheet(0);
      message = g ? "(loaded)" : g.error().chain().front();  // the cause, under "Cannot read sheet ..."
    }
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST(XlsReader, AbsurdStringCountIsCappedByTheData) {
  // Claims 4294967295 strings but holds one. Reserving space from the count alone would ask for
  // billions of entries.
  std::string globals = rec(0x00FC, u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + ustr("only"));
  auto g = read(biff8_file(globals, labelsst(0, 0, 0)));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->rows[0][0].str(), "only");
}

TEST(XlsReader, DamagedCompoundFilesFailWithoutHanging) {
  // The zeros read as 1500 empty records (id 0, length 0) that the reader must pass over. They
  // bring the stream to 6079 bytes, padded to 12 sectors: with the FAT in sector 0 and the
  // directory in sector 1, it fills sectors 2 to 13.
  const std::string stream = workbook_stream("", {{"S", number(0, 0, 1) + std::string(6000, '\0')}});
  struct Case {
    const char* what;
    // Edits the finished bytes in place. In the loop case entry 5 is pointed back at 3, so the
    // chain runs 2, 3, 4, 5, 3 and never meets its end mark.
    void (*forge)(Compound&);
    const char* message;
  } cases[] = {
      {"stream chain loops",
       [](Compound& c) { put32(c.bytes, c.fat_offset(c.stream_start + 3), c.stream_start + 1); },
       "Damaged compound file: sector chain loops"},
      {"stream chain leaves the table",
       [](Compound& c) { put32(c.bytes, c.fat_offset(c.stream_start), 0x00FFFFF0); },
       "Damaged compound file: sector number out of range"},
      {"more table sectors than the file holds", [](Compound& c) { put32(c.bytes, 0x2C, 5000); },
       "Damaged compound file: more table sectors than the file holds"},
      {"directory outside the file", [](Compound& c) { put32(c.bytes, 0x30, 0x7FFFFF); },
       "Damaged compound file: sector number out of range"},
      {"truncated header", [](Compound& c) { c.bytes.resize(300); }, "Damaged compound file: header is truncated"},
      {"odd sector size", [](Compound& c) { c.bytes[0x1E] = 7; }, "Damaged compound file: unsupported sector size"},
      {"no root entry", [](Compound& c) { c.bytes[c.dir_entry_offset(0) + 0x42] = 1; },
       "Damaged compound file: no root storage"},
      {"file cut inside the stream", [](Compound& c) { c.bytes.resize(c.sector_offset(c.stream_start + 2)); },
       "Damaged compound file: sector outside the file"},
  };
  for (const auto& c : cases) {
    // Built afresh for each case, so that one forgery does not carry over into the next.
    Compound cf = compound_file("Workbook", stream);
    c.forge(cf);
    auto wb = workbook::open_xls_bytes(cf.bytes);
    ASSERT_FALSE(wb) << c.what;
    EXPECT_EQ(wb.error().message(), c.message) << c.what;
  }
  // A forged stream size reads what the chain holds.
  Compound cf = compound_file("Workbook", stream);
  // Offset 0x78 of directory entry 1 is the stream's size. It now claims almost 4 GB while the
  // chain holds 6144 bytes, and the sheet must still load.
  put32(cf.bytes, cf.dir_entry_offset(1) + 0x78, 0xFFFFFFF0);
  auto g = read(cf.bytes);
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(grid_text(*g), "1.0,\n");
}
