#include "workbook/workbook.h"

namespace tavlin::workbook {

Result<std::unique_ptr<WorkbookReader>> open_xls(const std::string&) {
  return AppError("xls workbooks cannot be read yet");
}

}  // namespace tavlin::workbook
