#pragma once
// A workbook number as a table cell: null when it is not finite, its date
// text when the cell's style shows dates, else the number.
#include <cmath>

#include "table/cell.h"
#include "table/date.h"
#include "workbook/number_format.h"

namespace tavlin::workbook {

inline Cell number_cell(double v, const NumberFormats& formats, size_t style, bool date1904) {
  if (!std::isfinite(v)) return Cell();
  if (formats.style_is_date(style)) return Cell::string(date::excel_datetime_str(v, date1904));
  return Cell::real(v);
}

}  // namespace tavlin::workbook
