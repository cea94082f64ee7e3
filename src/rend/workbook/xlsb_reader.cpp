#include "workbook/workbook.h"

namespace tavlin::workbook {

Result<std::unique_ptr<WorkbookReader>> open_xlsb(const std::string&) {
  return AppError("xlsb workbooks cannot be read yet");
}

}  // namespace tavlin::workbook
