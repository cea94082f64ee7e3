#include "file_io/xlsx_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/big_alloc.h"
#include "base/number_text.h"
#include "base/ordered_pieces.h"
#include "base/parallel.h"
#include "base/spares.h"
#include "base/text.h"
#include "formats/parallel_deflate.h"
#include "formats/zip_writer.h"

namespace tavlin::file_io {

namespace {

constexpr const char* kLimitsMsg = "Row or column exceeds Excel's allowed limits (1,048,576 x 16,384).";
constexpr const char* kTextMsg = "String exceeds Excel's limit of 32,767 characters.";

bool text_too_long(std::string_view s) {
  return s.size() > kXlsxMaxTextChars && text::code_point_count(s) > kXlsxMaxTextChars;
}

// ---- fixed package parts ----

constexpr const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string content_types(bool macro_enabled) {
  std::string s = kXmlDecl;
  s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"";
  s += macro_enabled ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                     : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  s += "\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
       "</Types>";
  return s;
}

std::string root_rels() {
  std::string s = kXmlDecl;
  s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"";
  s += kRelNs;
  s += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  return s;
}

std::string workbook_xml() {
  std::string s = kXmlDecl;
  s += "<workbook xmlns=\"";
  s += kMainNs;
  s += "\" xmlns:r=\"";
  s += kRelNs;
  s += "\"><bookViews><workbookView/></bookViews>"
       "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  return s;
}

std::string workbook_rels() {
  std::string s = kXmlDecl;
  s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"";
  s += kRelNs;
  s += "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"";
  s += kRelNs;
  s += "/styles\" Target=\"styles.xml\"/></Relationships>";
  return s;
}

std::string styles_xml() {
  std::string s = kXmlDecl;
  s += "<styleSheet xmlns=\"";
  s += kMainNs;
  s += "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
       "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
       "</styleSheet>";
  return s;
}

// ---- sheet XML ----

// Sheet XML being built, counted against the memory budget.
using Xml = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;

std::string column_letters(uint64_t col) {
  std::string s;
  uint64_t n = col + 1;
  while (n > 0) {
    uint64_t r = (n - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + r));
    n = (n - 1) / 26;
  }
  return s;
}

// Shortest round-trip digits: plain decimals in the usual range, exponent
// form for very large or very small magnitudes (both are valid xsd:double).
void append_number(Xml& out, std::string& scratch, double x) {
  double a = std::fabs(x);
  if (a == 0.0 || (a >= 1e-5 && a < 1e16)) {
    scratch.clear();
    num::append_float(scratch, x);
    out += scratch;
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void append_escape(Xml& out, unsigned cp) {
  static const char* hex = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(cp >> shift) & 0xF]);
  out.push_back('_');
}

// The bytes append_text_escaped has to look at; runs of others are copied whole.
constexpr std::array<bool, 256> kMarkupBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = c != '\t' && c != '\n';
  t['&'] = t['<'] = t['>'] = t['_'] = t[0xEF] = true;
  return t;
}();

// Appends valid UTF-8 text as XML element content.
void append_text_escaped(Xml& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t plain = i;
    while (plain < s.size() && !kMarkupBytes[static_cast<unsigned char>(s[plain])]) ++plain;
    out.append(s.data() + i, plain - i);
    i = plain;
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '&': out += "&amp;"; ++i; continue;
      case '<': out += "&lt;"; ++i; continue;
      case '>': out += "&gt;"; ++i; continue;
      case '_':
        if (i + 6 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) && is_hex(s[i + 3]) && is_hex(s[i + 4]) &&
            is_hex(s[i + 5]) && s[i + 6] == '_') {
          append_escape(out, '_');
        } else {
          out.push_back('_');
        }
        ++i;
        continue;
      case 0xEF:
        // U+FFFE and U+FFFF are not XML characters.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
          append_escape(out, 0xFFFE | (static_cast<unsigned char>(s[i + 2]) & 1));
          i += 3;
          continue;
        }
        break;
      case '\r':
        out += "&#13;";  // a literal one would be read back as a line feed
        ++i;
        continue;
      default:
        // Characters XML cannot carry at all.
        if (c < 0x20 && c != '\t' && c != '\n') {
          append_escape(out, c);
          ++i;
          continue;
        }
    }
    out.push_back(static_cast<char>(c));
    ++i;
  }
}

bool needs_escaping(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '_' || c >= 0x80) return true;
  return false;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Sheet XML for rows in sheet order, appended to one string. Each task has
// its own, so tasks share nothing but the table, the column letters and the
// columns with cells (in column order).
class RowFormatter {
 public:
  RowFormatter(const Table& t, const std::vector<std::string>& letters, std::span<const size_t> live, Xml& xml)
      : t_(t), letters_(letters), live_(live), xml_(xml) {}

  void names_row() {
    begin_row(1);
    for (size_t j = 0; j < t_.columns.size(); ++j)
      if (!t_.columns[j].empty()) text_cell(j, t_.columns[j]);
    end_row();
  }

  // Table row r, which is sheet row r + 2 (one-based, after the names).
  void table_row(size_t r) {
    begin_row(r + 2);
    // Columns without cells and rows past a column's stored end are null: no cell.
    for (size_t j : live_) cell(j, t_.data[j][r]);
    end_row();
  }

 private:
  void begin_row(uint64_t number) {
    row_start_ = xml_.size();
    row_num_.clear();
    num::append_uint(row_num_, number);
    xml_ += "<row r=\"";
    xml_ += row_num_;
    xml_ += "\">";
    cells_in_row_ = 0;
  }
  void end_row() {
    if (cells_in_row_ == 0) {
      xml_.resize(row_start_);  // no cells: no row element
      return;
    }
    xml_ += "</row>";
  }
  void open_cell(size_t j, const char* type) {
    ++cells_in_row_;
    xml_ += "<c r=\"";
    xml_ += letters_[j];
    xml_ += row_num_;
    xml_ += type;
  }
  void text_cell(size_t j, std::string_view s) {
    open_cell(j, "\" t=\"inlineStr\"><is><t");
    if (is_xml_space(s.front()) || is_xml_space(s.back())) xml_ += " xml:space=\"preserve\"";
    xml_.push_back('>');
    if (!needs_escaping(s)) {
      xml_ += s;
    } else if (text::is_valid_utf8(s)) {
      append_text_escaped(xml_, s);
    } else {
      append_text_escaped(xml_, text::to_valid_utf8(s));
    }
    xml_ += "</t></is></c>";
  }
  void cell(size_t j, const Cell& c) {
    switch (c.kind()) {
      case Cell::Kind::Null: return;
      case Cell::Kind::Bool:
        open_cell(j, "\" t=\"b\"><v>");
        xml_.push_back(c.as_bool() ? '1' : '0');
        xml_ += "</v></c>";
        return;
      case Cell::Kind::UInt:
      case Cell::Kind::Int:
      case Cell::Kind::Float:
        open_cell(j, "\"><v>");
        append_number(xml_, number_, c.number_as_double());
        xml_ += "</v></c>";
        return;
      case Cell::Kind::String:
        if (!c.str().empty()) text_cell(j, c.str());
        return;
      case Cell::Kind::Json: {
        std::string s = table::cell_as_str(c);
        if (!s.empty()) text_cell(j, s);
        return;
      }
    }
  }

  const Table& t_;
  const std::vector<std::string>& letters_;
  std::span<const size_t> live_;
  Xml& xml_;
  std::string row_num_;
  std::string number_;
  size_t row_start_ = 0;
  size_t cells_in_row_ = 0;
};

// A slice of rows, formatted by one task, holds at most this many cells and
// about this much XML (long texts make fewer rows).
constexpr size_t kSliceCells = size_t{1} << 14;
constexpr size_t kSliceBytes = size_t{1} << 20;
// Slices formatted ahead of the writing, per thread: the sheet XML held in
// memory stays a few dozen slices whatever the row count.
constexpr size_t kAheadPerThread = 4;
// The sheet dominates the time and its XML repeats a lot: a fast level.
constexpr int kSheetLevel = 1;
// Sheet bytes per deflated block. With the 32 KiB before it, a block's
// buffers stay below malloc's 128 KiB mapping threshold (fixed once the heap
// is tuned at start-up), so they are reused from the heap; 1 MiB blocks were
// mapped and faulted in fresh each time, which cost more than deflating them.
constexpr size_t kDeflateBlock = size_t{88} << 10;

// Writes the sheet member's data. Row slices are formatted on the worker pool
// and handed here, in order, to a deflate stream that compresses them there too.
Status write_sheet(const Table& t, formats::ZipWriter& zip, size_t slice_cells) {
  std::vector<std::string> letters;
  letters.reserve(t.columns.size());
  for (size_t j = 0; j < t.columns.size(); ++j) letters.push_back(column_letters(j));

  formats::DeflateStream z(kSheetLevel, [&zip](std::string_view piece, uint32_t crc, uint64_t n) {
    return zip.write_deflated(piece, crc, n);
  }, kDeflateBlock);

  // Only the columns with stored cells, and the rows up to the last stored
  // one, can hold cells: a sparse sheet costs its stored rows.
  std::vector<size_t> live;
  size_t last_rows = 0;
  for (size_t j = 0; j < std::min(t.data.size(), t.columns.size()); ++j) {
    if (t.data[j].stored() == 0) continue;
    live.push_back(j);
    last_rows = std::max(last_rows, t.data[j].stored());
  }

  Xml xml = kXmlDecl;
  xml += "<worksheet xmlns=\"";
  xml += kMainNs;
  xml += "\" xmlns:r=\"";
  xml += kRelNs;
  xml += "\"><dimension ref=\"A1";
  if (!t.columns.empty()) {
    xml += ':';
    xml += letters.back();
    std::string last;
    num::append_uint(last, t.row_count() + 1);
    xml += last;
  }
  xml += "\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
  RowFormatter(t, letters, live, xml).names_row();
  if (Status st = z.write(xml); !st.ok()) return st;

  const size_t nrows = std::min(t.row_count(), last_rows);
  const size_t most_rows = std::max<size_t>(1, slice_cells / std::max<size_t>(1, live.size()));
  // Each slice taken sizes the next ones by its XML per row, so long texts
  // make slices of fewer rows; the first goes alone for that.
  size_t slice_rows = most_rows;
  struct Slice {
    std::unique_ptr<Xml> xml;
    size_t rows;
  };
  Spares<Xml> spare;
  Status written = ok_status();
  OrderedPieces<Slice> out(kAheadPerThread * parallel_threads(), [&](Slice& done) {
    slice_rows = std::clamp<size_t>(kSliceBytes / (done.xml->size() / done.rows + 1), 1, most_rows);
    written = z.write(*done.xml);
    spare.give(std::move(done.xml));
    return written.ok();
  });
  for (size_t begin = 0; begin < nrows;) {
    const size_t end = std::min(nrows, begin + slice_rows);
    bool more = out.submit([&, begin, end] {
      Slice done{spare.take(), end - begin};
      RowFormatter rows(t, letters, live, *done.xml);
      for (size_t r = begin; r < end; ++r) rows.table_row(r);
      return done;
    });
    if (!more || (begin == 0 && !out.finish())) return written;
    begin = end;
  }
  if (!out.finish()) return written;

  xml = "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
        "header=\"0.3\" footer=\"0.3\"/></worksheet>";
  if (Status st = z.write(xml); !st.ok()) return st;
  return z.finish();
}

}  // namespace

Status check_xlsx_limits(const Table& table) {
  if (table.row_count() + 1 > kXlsxMaxRows || table.columns.size() > kXlsxMaxCols) return AppError(kLimitsMsg);
  for (const auto& name : table.columns)
    if (text_too_long(name)) return AppError(kTextMsg);
  // Every value is looked at, a column's slice of rows to a task; a coded
  // column's values once each, and its rows only when a value is too long.
  constexpr size_t kCheckRows = 16384;
  struct Piece {
    size_t col, from, to;
  };
  std::vector<Piece> pieces;
  const size_t ncols = std::min(table.data.size(), table.columns.size());
  for (size_t c = 0; c < ncols; ++c) {
    const Column& col = table.data[c];
    const size_t n = col.coded() ? 1 : std::min(col.plain_cells().size(), table.row_count());
    for (size_t from = 0; from < n; from += kCheckRows) pieces.push_back({c, from, std::min(n, from + kCheckRows)});
  }
  auto too_long_cell = [&](const Cell& c) {
    return (c.is_string() && text_too_long(c.str())) || (c.is_json() && text_too_long(table::cell_as_str(c)));
  };
  std::atomic<bool> too_long{false};
  parallel_for(pieces.size(), [&](size_t p) {
    if (too_long) return;
    const Column& col = table.data[pieces[p].col];
    if (col.coded()) {
      const std::span<const Cell> dict = col.dictionary();
      std::vector<uint8_t> bad(dict.size(), 0);
      bool any = false;
      for (size_t k = 0; k < dict.size(); ++k)
        if (too_long_cell(dict[k])) bad[k] = 1, any = true;
      if (!any) return;
      const std::span<const uint32_t> codes = col.codes().first(std::min(col.codes().size(), table.row_count()));
      for (uint32_t code : codes)  // a dictionary may hold values no row uses
        if (bad[code]) {
          too_long = true;
          return;
        }
      return;
    }
    const std::span<const Cell> cells = col.plain_cells();
    for (size_t r = pieces[p].from; r < pieces[p].to && !too_long; ++r)
      if (too_long_cell(cells[r])) {
        too_long = true;
        return;
      }
  });
  if (too_long) return AppError(kTextMsg);
  return ok_status();
}

Status write_xlsx(const Table& table, formats::ByteSink& sink, const XlsxOptions& options) {
  if (Status st = check_xlsx_limits(table); !st.ok()) return st;
  formats::ZipWriter zip(sink, options.mtime);
  if (Status st = zip.add_member("[Content_Types].xml", content_types(options.macro_enabled)); !st.ok()) return st;
  if (Status st = zip.add_member("_rels/.rels", root_rels()); !st.ok()) return st;
  if (Status st = zip.add_member("xl/workbook.xml", workbook_xml()); !st.ok()) return st;
  if (Status st = zip.add_member("xl/_rels/workbook.xml.rels", workbook_rels()); !st.ok()) return st;
  if (Status st = zip.add_member("xl/styles.xml", styles_xml()); !st.ok()) return st;
  if (Status st = zip.begin_member("xl/worksheets/sheet1.xml", formats::ZipWriter::Method::Deflate, kSheetLevel);
      !st.ok())
    return st;
  if (Status st = write_sheet(table, zip, options.slice_cells ? options.slice_cells : kSliceCells); !st.ok()) return st;
  if (Status st = zip.end_member(); !st.ok()) return st;
  return zip.finish();
}

}  // namespace tavlin::file_io
