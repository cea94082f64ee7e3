/*
 * Builds xlsb packages in memory from the bottom up: integers and strings become record data,
 * records are joined into a sheet's cells, and a Book is turned into named parts that are then
 * zipped. The functions share no state and simply return bytes, so a test joins cells with + and
 * the order of the calls is the order in the file. Values are not checked, which lets tests write
 * bad indexes and misplaced rows. A test that needs a damaged package takes the list from parts(),
 * changes it and calls zip_parts() itself; package() does both steps for an unaltered book.
 */
#pragma once
// A small xlsb (BIFF12) writer for tests and benchmarks: records, cell
// records, and a whole package (workbook, shared strings, styles, sheets and
// relationships) zipped with the project's zip writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "formats/byte_sink.h"
#include "formats/zip_writer.h"

namespace xlsb_test {

// Writes the low byte first whatever the host's byte order, as the format requires.
inline void put_u16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
// Low half first, so 0x12345678 becomes 78 56 34 12.
inline void put_u32(std::string& s, uint32_t v) {
  put_u16(s, static_cast<uint16_t>(v & 0xFFFF));
  put_u16(s, static_cast<uint16_t>(v >> 16));
}
inline std::string u16(uint16_t v) { std::string s; put_u16(s, v); return s; }
inline std::string u32(uint32_t v) { std::string s; put_u32(s, v); return s; }
inline std::string f64(double d) {
  uint64_t b;
  // Copies the bit pattern, since reading a double through an integer pointer would be undefined
  // behaviour. 1.0 comes out as six zero bytes, then F0 3F.
  std::memcpy(&b, &d, 8);
  return u32(static_cast<uint32_t>(b)) + u32(static_cast<uint32_t>(b >> 32));
}

// A record: type and size as 7-bit groups (high bit: more follows), then data.
inline void append_rec(std::string& out, uint32_t type, std::string_view data) {
  if (type < 0x80) {
    out.push_back(static_cast<char>(type));
  } else {
    // Two groups are the most written here, which covers types up to 0x3FFF. Type 145 becomes 91
    // 01 and type 615 becomes E7 04.
    out.push_back(static_cast<char>((type & 0x7F) | 0x80));
    out.push_back(static_cast<char>(type >> 7));
  }
  uint32_t n = static_cast<uint32_t>(data.size());
  // The body runs at least once, so an empty record still gets its size byte of zero. A size of
  // 300 is written as AC 02.
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(static_cast<char>(n ? b | 0x80 : b));
  } while (n);
  out.append(data);
}
// Without data this gives a bare marker record, as used for the begin and end of a section.
inline std::string rec(uint32_t type, std::string_view data = {}) {
  std::string out;
  append_rec(out, type, data);
  return out;
}

// XLWideString from UTF-8: a 32-bit count of UTF-16 units, then the units.
inline std::string wide(std::string_view utf8) {
  std::string units;
  uint32_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    // Moves i past the code point it reads, which is why the loop has no step of its own.
    char32_t cp = tavlin::text::next_code_point(utf8, i);
    // Code points above 0xFFFF need a surrogate pair and count as two units: U+1F600 becomes D83D
    // DE00.
    if (cp >= 0x10000) {
      put_u16(units, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put_u16(units, static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      n += 2;
    } else {
      put_u16(units, static_cast<uint16_t>(cp));
      n += 1;
    }
  }
  // The count can only go in front once all units are known. "Ωmega 😀" has seven characters but a
  // count of 8.
  return u32(n) + units;
}

// Sheet data records. Cells take the row of the last row() before them.
inline std::string row(uint32_t r) { return rec(0, u32(r) + u32(0) + u16(0x12C) + std::string(3, '\0') + u32(0)); }
// Every cell record starts with these eight bytes. The style is an index into Book::cell_xfs, not
// a number format id.
inline std::string cell_head(uint32_t col, uint32_t style) { return u32(col) + u32(style); }
inline std::string blank(uint32_t col, uint32_t style = 0) { return rec(1, cell_head(col, style)); }
// The caller encodes raw itself: the value shifted left by two, plus 2 for an integer and 1 for
// hundredths.
inline std::string rk(uint32_t col, uint32_t raw, uint32_t style = 0) { return rec(2, cell_head(col, style) + u32(raw)); }
inline std::string error(uint32_t col, uint8_t code) { return rec(3, cell_head(col, 0) + char(code)); }
inline std::string boolean(uint32_t col, bool b) { return rec(4, cell_head(col, 0) + char(b ? 1 : 0)); }
inline std::string real(uint32_t col, double v, uint32_t style = 0) { return rec(5, cell_head(col, style) + f64(v)); }
inline std::string inline_text(uint32_t col, std::string_view s) { return rec(6, cell_head(col, 0) + wide(s)); }
// The index counts from zero in Book::strings and is not checked, so a test can name a string that
// does not exist.
inline std::string isst(uint32_t col, uint32_t index, uint32_t style = 0) {
  return rec(7, cell_head(col, style) + u32(index));
}
// Formula cells: the cached value, flags, then an empty formula (cce, cb).
inline std::string fmla_text(uint32_t col, std::string_view s) {
  return rec(8, cell_head(col, 0) + wide(s) + u16(0) + u32(0) + u32(0));
}
// The value sits where real() puts it; the formula's fields only follow it.
inline std::string fmla_num(uint32_t col, double v, uint32_t style = 0) {
  return rec(9, cell_head(col, style) + f64(v) + u16(0) + u32(0) + u32(0));
}
inline std::string fmla_bool(uint32_t col, bool b) {
  return rec(10, cell_head(col, 0) + char(b ? 1 : 0) + u16(0) + u32(0) + u32(0));
}
inline std::string fmla_error(uint32_t col, uint8_t code) {
  return rec(11, cell_head(col, 0) + char(code) + u16(0) + u32(0) + u32(0));
}
// Rich text cell: flags (rich runs follow), the text, then the runs.
inline std::string rich(uint32_t col, std::string_view s) {
  // The 1 after the text is the number of runs, and the two 16-bit zeros are that single run.
  return rec(62, cell_head(col, 0) + char(1) + wide(s) + u32(1) + u16(0) + u16(0));
}

// Tests fill this by position, as in {"Hidden", cells, 1}, so the order of the fields matters. For
// a chart, parts() ignores the cells.
struct Sheet {
  std::string name;
  std::string cells;  // records between BrtBeginSheetData and BrtEndSheetData
  uint32_t state = 0;  // 0 visible, 1 hidden, 2 very hidden
  bool chart = false;
};

struct Book {
  bool date1904 = false;
  std::vector<std::string> strings;                        // shared strings
  std::vector<std::pair<uint16_t, std::string>> formats;   // custom number formats
  // Starts with one entry so that style 0, the default of the cell functions, exists. A test that
  // assigns its own list has to keep an entry at position 0 for them.
  std::vector<uint16_t> cell_xfs{0};                       // number format of each cell style
  std::vector<Sheet> sheets;
};

inline std::string workbook_part(const Book& b) {
  std::string s = rec(131) + rec(153, u32(b.date1904 ? 1 : 0) + u32(0) + wide("")) + rec(143);
  // Sheet ids and relationship ids count from 1. The rId written here must equal the one parts()
  // writes for the same index, or the sheet's name would lead to the wrong part.
  for (size_t i = 0; i < b.sheets.size(); ++i)
    s += rec(156, u32(b.sheets[i].state) + u32(static_cast<uint32_t>(i + 1)) + wide("rId" + std::to_string(i + 1)) +
                      wide(b.sheets[i].name));
  return s + rec(144) + rec(132);
}

inline std::string strings_part(const Book& b) {
  // Both counts are the number of strings in the list; how often cells use them is not worked out.
  std::string s = rec(159, u32(static_cast<uint32_t>(b.strings.size())) + u32(static_cast<uint32_t>(b.strings.size())));
  // The zero byte in front is the flags: plain text with no runs after it.
  for (const auto& t : b.strings) s += rec(19, std::string(1, '\0') + wide(t));
  return s + rec(160);
}

// Sixteen bytes: the parent, the number format id, and twelve zeros for the remaining properties.
inline std::string xf(uint16_t fmt) { return rec(47, u16(0xFFFF) + u16(fmt) + std::string(12, '\0')); }

inline std::string styles_part(const Book& b) {
  std::string s = rec(278) + rec(615, u32(static_cast<uint32_t>(b.formats.size())));
  for (const auto& [id, code] : b.formats) s += rec(44, u16(id) + wide(code));
  s += rec(616);
  // Cell style formats come first and are not cell formats: a date here must not count.
  s += rec(626, u32(1)) + xf(14) + rec(627);
  s += rec(617, u32(static_cast<uint32_t>(b.cell_xfs.size())));
  // Position in this list is what a cell's style refers to, so the entries are written in the
  // book's order.
  for (uint16_t f : b.cell_xfs) s += xf(f);
  return s + rec(618) + rec(279);
}

// The cells must lie between records 145 and 146, which open and close the sheet data.
inline std::string sheet_part(const Sheet& sh) {
  return rec(129) + rec(148, std::string(16, '\0')) + rec(145) + sh.cells + rec(146) + rec(130);
}

// The number is the position among all sheets, charts included: a chart at index 3 is
// chartsheets/sheet4.bin. parts() uses this name for both the relationship and the member, which
// keeps them in step.
inline std::string sheet_member(const Sheet& sh, size_t i) {
  return std::string(sh.chart ? "chartsheets/sheet" : "worksheets/sheet") + std::to_string(i + 1) + ".bin";
}

inline std::vector<std::pair<std::string, std::string>> parts(const Book& b) {
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < b.sheets.size(); ++i)
    rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + rel_ns +
            (b.sheets[i].chart ? "chartsheet" : "worksheet") + "\" Target=\"" + sheet_member(b.sheets[i], i) + "\"/>";
  // This target is absolute from the package root, while the shared strings' target is relative to
  // xl/, so a reader has to resolve both forms.
  rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_ns + "styles\" Target=\"/xl/styles.bin\"/>";
  rels += "<Relationship Id=\"rIdT\" Type=\"" + rel_ns + "sharedStrings\" Target=\"sharedStrings.bin\"/>";
  rels += "</Relationships>";
  // A list of pairs keeps the members in writing order and lets a test rename, replace or remove
  // one before zipping.
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("[Content_Types].xml",
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
                   "</Types>");
  out.emplace_back("_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                       rel_ns + "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>");
  out.emplace_back("xl/workbook.bin", workbook_part(b));
  out.emplace_back("xl/_rels/workbook.bin.rels", rels);
  out.emplace_back("xl/styles.bin", styles_part(b));
  out.emplace_back("xl/sharedStrings.bin", strings_part(b));
  // A chart gets only an empty begin and end pair, with no sheet data.
  for (size_t i = 0; i < b.sheets.size(); ++i)
    out.emplace_back("xl/" + sheet_member(b.sheets[i], i), b.sheets[i].chart ? rec(129) + rec(130)
                                                                             : sheet_part(b.sheets[i]));
  return out;
}

// Zips the parts (deflate, fastest level).
inline std::string zip_parts(const std::vector<std::pair<std::string, std::string>>& members) {
  tavlin::formats::StringSink sink;
  tavlin::formats::ZipWriter zip(sink, 0);
  for (const auto& [name, data] : members) (void)zip.add_member(name, data, tavlin::formats::ZipWriter::Method::Deflate, 1);
  (void)zip.finish();
  // Taken only after finish(), because a zip's directory is written at its end.
  return sink.take();
}

inline std::string package(const Book& b) { return zip_parts(parts(b)); }

}  // namespace xlsb_test
