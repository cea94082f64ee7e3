#pragma once
// xls workbooks from bytes in memory (tests and fuzzing); open_xls reads a file.
#include <memory>
#include <string>

#include "workbook/workbook.h"

namespace tavlin::workbook {

// `single_sheet_name` names the one sheet of an Excel 3 or 4 file.
Result<std::unique_ptr<WorkbookReader>> open_xls_bytes(std::string bytes,
                                                        const std::string& single_sheet_name = "Sheet1");

}  // namespace tavlin::workbook
