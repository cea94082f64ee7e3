#pragma once
// How the xls fuzz target reads its input, shared with the regression test
// that replays saved inputs: "BIFF" + a bare workbook stream is wrapped in a
// compound file so that mutations reach the records; anything else is a file.
#include <string>

#include "xls/biff_builder.h"

namespace xls_test {

inline std::string fuzz_input_to_file(std::string input) {
  if (input.rfind("BIFF", 0) == 0) return compound_file("Workbook", input.substr(4)).bytes;
  return input;
}

}  // namespace xls_test
