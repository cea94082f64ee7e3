// libFuzzer target for the xlsb reader (input forms: tests/xlsb/fuzz_input.h).
#include <cstdint>
#include <string>

#include "workbook/xlsb_reader.h"
#include "xlsb/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = xlsb_test::fuzz_input_to_file(std::string(reinterpret_cast<const char*>(data), size));
  auto wb = tavlin::workbook::open_xlsb_bytes(std::move(bytes));
  // A refused workbook is an expected result for arbitrary bytes, not a failure of the run.
  if (!wb.ok()) return 0;
  // The results are dropped: the reads matter only for crashes they provoke.
  for (size_t i = 0; i < (*wb)->sheet_names().size(); ++i) (void)(*wb)->read_sheet(i);
  return 0;
}
