/*
 * Builds xlsx packages from short pieces of XML and turns the grids read back from them into text
 * that tests can compare. A test fills a Book, book_members() makes the list of zip members from
 * it, and write_book() zips that list to disk; in between, a test may change or drop single
 * members to damage the package. Strings are pasted into the XML as they are, so callers escape
 * what needs escaping. Ids and paths must agree across the parts, because a reader follows them
 * from the package relationships to the workbook and on to each sheet.
 */
#pragma once
// Small xlsx packages assembled in tests: the usual parts around the given
// sheet data, shared strings and styles, or any members given whole.
#include <string>
#include <utility>
#include <vector>

#include "base/json_value.h"
#include "support/zip_builder.h"
#include "workbook/workbook.h"

namespace tavlin::testing {

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct Book {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, content of <sheetData>
  std::string shared_strings;                               // <si> elements; none when empty
  std::string styles;                                       // whole styles.xml; none when empty
  std::string workbook_pr;                                  // e.g. date1904="1"
  ZipMethod method = ZipMethod::Deflate;
};

// The dimension says A1 whatever cells follow, so a test with cells elsewhere also shows that the
// used range is taken from the cells.
inline std::string sheet_xml(const std::string& sheet_data) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMainNs +
         "\"><dimension ref=\"A1\"/><sheetData>" + sheet_data + "</sheetData></worksheet>";
}

inline std::vector<ZipEntry> book_members(const Book& b) {
  std::string wb = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><workbookPr " +
                   b.workbook_pr + "/><sheets>";
  std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipEntry> out;
  out.push_back({"[Content_Types].xml", "<Types/>", b.method});
  out.push_back({"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"xl/workbook.xml\"/></Relationships>",
                 b.method});
  for (size_t i = 0; i < b.sheets.size(); ++i) {
    // One number ties a sheet together: the second sheet gets sheetId 2, rId2 and the part
    // sheet2.xml, and tests name parts by this pattern.
    std::string id = "rId" + std::to_string(i + 1);
    wb += "<sheet name=\"" + b.sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
    rels += "<Relationship Id=\"" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            std::to_string(i + 1) + ".xml\"/>";
    out.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml(b.sheets[i].second), b.method});
  }
  wb += "</sheets></workbook>";
  if (!b.shared_strings.empty()) {
    // The ids rIdS and rIdT cannot clash with the sheets' ids, which end in a number.
    rels += "<Relationship Id=\"rIdS\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/>";
    out.push_back({"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMainNs + "\">" + b.shared_strings + "</sst>",
                   b.method});
  }
  if (!b.styles.empty()) {
    rels += "<Relationship Id=\"rIdT\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>";
    out.push_back({"xl/styles.xml", b.styles, b.method});
  }
  rels += "</Relationships>";
  // The workbook and its relationships come last because the steps above are still appending to
  // both texts.
  out.push_back({"xl/workbook.xml", wb, b.method});
  out.push_back({"xl/_rels/workbook.xml.rels", rels, b.method});
  return out;
}

// Writes the package under the test folder and returns its path.
inline std::string write_book(const std::string& dir, const std::string& name, const std::vector<ZipEntry>& members) {
  std::string path = dir + "/" + name;
  write_file(path, build_zip(members));
  return path;
}

// The grid as one JSON text per row.
inline std::vector<std::string> grid_rows(const workbook::SheetGrid& g) {
  std::vector<std::string> out;
  for (const auto& r : g.rows) {
    JsonValue row = JsonValue::array();
    // Running to the grid's width, not to the row's own stored cells, gives each row the same
    // length, with null where a row holds nothing.
    for (size_t j = 0; j < g.width; ++j) row.push_back(r[j].to_json());
    out.push_back(row.dump());
  }
  return out;
}

}  // namespace tavlin::testing
