// libFuzzer target for the xlsb reader. Inputs that start with "PK" are whole
// packages; any other input holds the record parts themselves, separated by
// "|XLSB|": sheet, workbook, styles, shared strings (missing ones are a valid
// one-sheet workbook's), zipped here so that mutations reach the records.
#include <cstdint>
#include <string>

#include "workbook/xlsb_reader.h"
#include "xlsb/xlsb_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  if (input.rfind("PK", 0) == 0) {
    bytes = std::move(input);
  } else {
    xlsb_test::Book book;
    book.sheets.push_back({"S", ""});
    auto parts = xlsb_test::parts(book);
    const char* names[] = {"xl/worksheets/sheet1.bin", "xl/workbook.bin", "xl/styles.bin", "xl/sharedStrings.bin"};
    size_t start = 0;
    for (const char* name : names) {
      size_t end = input.find("|XLSB|", start);
      std::string piece = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
      for (auto& [member, bytes_of] : parts)
        if (member == name) bytes_of = piece;
      if (end == std::string::npos) break;
      start = end + 6;
    }
    bytes = xlsb_test::zip_parts(parts);
  }
  auto wb = tavlin::workbook::open_xlsb_bytes(std::move(bytes));
  if (!wb.ok()) return 0;
  for (size_t i = 0; i < (*wb)->sheet_names().size(); ++i) (void)(*wb)->read_sheet(i);
  return 0;
}
