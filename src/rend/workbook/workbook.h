#pragma once
// The spreadsheet reader interface shared by the xlsx/xlsm, xls and xlsb readers.
// A reader lists the sheet names and reads one sheet's used range as typed cells.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/budget.h"
#include "table/table.h"

namespace tavlin::workbook {

// The used range of one sheet: the smallest rectangle holding every cell that
// has a value. Cells are already in their table form: numbers, strings,
// booleans; date-time cells as their date text (date::excel_datetime_str);
// errors and empty cells as null. A row stores its cells up to its last one
// that is not null (none for a row without cells); the rest read as null.
struct SheetGrid {
  uint32_t first_row = 0;  // 0-based position of the range in the sheet
  uint32_t first_col = 0;
  size_t width = 0;
  std::vector<Row> rows;
  budget::Held counted;  // the rows' cells, counted against the memory budget
};

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual const std::vector<std::string>& sheet_names() const = 0;
  // Reads the sheet at `index` (position in sheet_names()); the reader's own
  // error text on failure.
  virtual Result<SheetGrid> read_sheet(size_t index) = 0;
};

// Each opener fails with the reader's own error text when the file is not a
// workbook of that format.
Result<std::unique_ptr<WorkbookReader>> open_xlsx(const std::string& path);
Result<std::unique_ptr<WorkbookReader>> open_xls(const std::string& path);
Result<std::unique_ptr<WorkbookReader>> open_xlsb(const std::string& path);
// An xlsx/xlsm workbook held in memory (fuzzing, tests).
Result<std::unique_ptr<WorkbookReader>> open_xlsx_bytes(std::string bytes);

}  // namespace tavlin::workbook
