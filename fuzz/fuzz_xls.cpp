// libFuzzer target for the xls reader (input forms: tests/xls/fuzz_input.h).
#include <cstdint>
#include <string>

#include "workbook/xls_reader.h"
#include "xls/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = xls_test::fuzz_input_to_file(std::string(reinterpret_cast<const char*>(data), size));
  auto wb = tavlin::workbook::open_xls_bytes(std::move(bytes));
  // Input that does not open is a normal outcome, so the run ends without a finding.
  if (!wb.ok()) return 0;
  // Opening alone does not call read_sheet, so each listed sheet is read too.
  for (size_t i = 0; i < (*wb)->sheet_names().size(); ++i) (void)(*wb)->read_sheet(i);
  return 0;
}
