// libFuzzer target for the xls reader. Inputs that start with "BIFF" are a
// bare workbook stream, wrapped in a compound file so that mutations reach the
// records; any other input is a whole file.
#include <cstdint>
#include <string>

#include "workbook/xls_reader.h"
#include "xls/biff_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind("BIFF", 0) == 0) bytes = xls_test::compound_file("Workbook", bytes.substr(4)).bytes;
  auto wb = tavlin::workbook::open_xls_bytes(std::move(bytes));
  if (!wb.ok()) return 0;
  for (size_t i = 0; i < (*wb)->sheet_names().size(); ++i) (void)(*wb)->read_sheet(i);
  return 0;
}
