#include "workbook/workbook.h"

namespace tavlin::workbook {

Result<std::unique_ptr<WorkbookReader>> open_xlsx(const std::string&) {
  return AppError("xlsx workbooks cannot be read yet");
}

}  // namespace tavlin::workbook
