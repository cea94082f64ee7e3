#pragma once
// What the fuzz targets run on one input, shared with the regression test that
// replays every saved crash. Each entry returns normally or aborts when an
// invariant breaks (sanitizers catch the rest).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/text_file.h"
#include "formats/zip_reader.h"
#include "loader/delimited.h"
#include "loader/load.h"
#include "support/zip_builder.h"
#include "workbook/number_format.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_sheet.h"

namespace tavlin::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void check_table(const Table& t) {
  check(t.data.size() <= t.columns.size());
  for (const auto& c : t.data) check(c.stored() <= t.row_count());
}

// A text file: decoded by its first bytes, read as comma- and tab-delimited.
inline void delimited(const uint8_t* data, size_t size) {
  std::string text = encoding::decode_text(std::string(reinterpret_cast<const char*>(data), size));
  for (char delim : {',', '\t'}) {
    auto t = table::delimited_table(text, delim);
    check(t.ok());
    check_table(*t);
    std::vector<std::string> names = t->columns;
    std::sort(names.begin(), names.end());
    check(std::adjacent_find(names.begin(), names.end()) == names.end());  // names are unique
  }
}

inline void read_sheets(workbook::WorkbookReader& r) {
  for (size_t i = 0; i < r.sheet_names().size() && i < 4; ++i) {
    auto g = r.read_sheet(i);
    if (!g.ok()) continue;
    for (const auto& row : g->rows) check(row.stored() <= g->width);
  }
}

// Any bytes as an xlsx file.
inline void xlsx_file(const uint8_t* data, size_t size) {
  auto r = workbook::open_xlsx_bytes(std::string(reinterpret_cast<const char*>(data), size));
  if (r.ok()) read_sheets(**r);
}

// Bytes split at "\n----\n" into a sheet, shared strings, styles and workbook
// part of an otherwise well-formed package; the sheet is also read in pieces
// on threads, which must agree with the one-pass result.
inline void xlsx_parts(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (size_t i = 0; i < 4; ++i) {
    size_t sep = in.find("\n----\n");
    parts.emplace_back(in.substr(0, sep));
    if (sep == std::string_view::npos) {
      in = {};
    } else {
      in.remove_prefix(sep + 6);
    }
  }
  if (parts[3].empty())
    parts[3] =
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string rels = std::string("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
                     "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                     "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
                     "styles\" Target=\"styles.xml\"/></Relationships>";
  using testing::ZipMethod;
  std::string zip = testing::build_zip({{"xl/workbook.xml", parts[3], ZipMethod::Stored},
                                        {"xl/_rels/workbook.xml.rels", rels, ZipMethod::Stored},
                                        {"xl/worksheets/sheet1.xml", parts[0], ZipMethod::Stored},
                                        {"xl/sharedStrings.xml", parts[1], ZipMethod::Stored},
                                        {"xl/styles.xml", parts[2], ZipMethod::Stored}});
  auto r = workbook::open_xlsx_bytes(zip);
  if (r.ok()) read_sheets(**r);

  auto archive = formats::ZipArchive::open_memory(zip);
  check(archive.ok());
  std::vector<Cell> sst{Cell::string("s0"), Cell::string("a longer shared string")};
  workbook::NumberFormats formats;
  formats.add_style(0);
  formats.add_style(14);
  workbook::XlsxSheetContext ctx{&sst, &formats, false};
  workbook::SheetReadOptions pieces;
  pieces.block_bytes = 64;
  pieces.min_parallel_bytes = 0;
  pieces.threads = 2;
  workbook::SheetReadOptions one_pass;
  one_pass.threads = 1;
  auto a = workbook::read_xlsx_sheet(*archive, "xl/worksheets/sheet1.xml", ctx, pieces);
  auto b = workbook::read_xlsx_sheet(*archive, "xl/worksheets/sheet1.xml", ctx, one_pass);
  check(a.ok() == b.ok());
  if (!a.ok()) {
    check(a.error().message() == b.error().message());
    return;
  }
  check(a->first_row == b->first_row && a->first_col == b->first_col && a->width == b->width);
  check(a->rows == b->rows);
}

}  // namespace tavlin::fuzz
