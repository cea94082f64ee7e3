#pragma once
// xlsb workbooks from bytes in memory (tests and fuzzing); open_xlsb reads a file.
#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tavlin::workbook {

Result<std::unique_ptr<WorkbookReader>> open_xlsb_bytes(std::string bytes);

}  // namespace tavlin::workbook
