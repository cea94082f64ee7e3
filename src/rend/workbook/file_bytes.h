#pragma once
// A whole workbook file in memory, after checking its size against the budget.
#include <string>

#include "base/app_error.h"

namespace tavlin::workbook {

Result<std::string> read_file_bytes(const std::string& path);

}  // namespace tavlin::workbook
