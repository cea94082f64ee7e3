#pragma once
// How the xlsb fuzz target reads its input, shared with the regression test
// that replays saved inputs: "PK..." is a whole package; anything else holds
// record parts separated by "|XLSB|" (sheet, workbook, styles, shared
// strings; missing ones are a valid one-sheet workbook's), zipped here so
// that mutations reach the records.
#include <string>

#include "xlsb/xlsb_writer.h"

namespace xlsb_test {

inline std::string fuzz_input_to_file(std::string input) {
  if (input.rfind("PK", 0) == 0) return input;
  Book book;
  book.sheets.push_back({"S", ""});
  auto members = parts(book);
  const char* names[] = {"xl/worksheets/sheet1.bin", "xl/workbook.bin", "xl/styles.bin", "xl/sharedStrings.bin"};
  size_t start = 0;
  for (const char* name : names) {
    size_t end = input.find("|XLSB|", start);
    std::string piece = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (auto& [member, data] : members)
      if (member == name) data = piece;
    if (end == std::string::npos) break;
    start = end + 6;
  }
  return zip_parts(members);
}

}  // namespace xlsb_test
