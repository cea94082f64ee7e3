#pragma once
// A streaming xlsx writer for one table: a workbook with one worksheet,
// "Sheet1", whose first row holds the column names and whose next rows hold
// the table rows. Slices of rows are turned into sheet XML and deflated on
// the worker pool and joined in order into one deflate stream; only a few
// dozen slices are held at a time, so memory stays flat whatever the row
// count.
//
// Cells: booleans as boolean cells; numbers (integers converted to 64-bit
// floats) as number cells in the shortest text that reads back as the same
// double (up to 17 significant digits); non-empty strings as inline string
// cells; arrays and objects as their compact JSON text; nulls and empty
// strings as no cell. Text is written as XML-safe UTF-8: characters XML
// cannot carry (controls other than tab, line feed and carriage return;
// U+FFFE, U+FFFF) become _xHHHH_, a literal "_xHHHH_" gets its underscore
// escaped (_x005F_), a carriage return is a character reference so that it
// is not read back as a line feed, and invalid UTF-8 bytes become U+FFFD.
#include <cstddef>
#include <ctime>

#include "base/app_error.h"
#include "formats/byte_sink.h"
#include "table/table.h"

namespace tavlin::file_io {

inline constexpr uint64_t kXlsxMaxRows = 1048576;  // the names take the first
inline constexpr uint64_t kXlsxMaxCols = 16384;
inline constexpr uint64_t kXlsxMaxTextChars = 32767;  // code points

// The sheet limits, checked over the whole table before anything is written:
// "Row or column exceeds Excel's allowed limits (1,048,576 x 16,384)." or
// "String exceeds Excel's limit of 32,767 characters.".
Status check_xlsx_limits(const Table& table);

struct XlsxOptions {
  // A macro-enabled workbook (.xlsm) differs only in its main content type.
  bool macro_enabled = false;
  std::time_t mtime = std::time(nullptr);
  // At most this many cells in a slice of rows formatted by one task (0: the
  // writer's choice). The sheet's XML does not depend on it.
  size_t slice_cells = 0;
};

// Writes the workbook into the sink (check_xlsx_limits first).
Status write_xlsx(const Table& table, formats::ByteSink& sink, const XlsxOptions& options = {});

}  // namespace tavlin::file_io
