#pragma once
// Reading one worksheet part of an xlsx/xlsm workbook: the sheet XML streams
// from the zip member through expat into a GridBuilder. Large sheets are cut
// at row boundaries and the pieces parsed on worker threads; any piece that
// does not parse cleanly makes the whole sheet parse again in one pass, which
// has the last word on errors.
#include <string>
#include <vector>

#include "base/app_error.h"
#include "formats/zip_reader.h"
#include "workbook/grid_builder.h"
#include "workbook/number_format.h"

namespace tavlin::workbook {

struct XlsxSheetContext {
  const std::vector<Cell>* shared_strings = nullptr;
  const NumberFormats* formats = nullptr;
  bool date1904 = false;
};

struct SheetReadOptions {
  size_t block_bytes = size_t{4} << 20;  // XML per piece for the worker threads
  size_t min_parallel_bytes = size_t{8} << 20;  // smaller sheets are read in one pass
  unsigned threads = 0;                  // 0: up to 4, by the machine
  bool* read_in_pieces = nullptr;        // set to whether the pieces gave the result
};

Result<SheetGrid> read_xlsx_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsxSheetContext& ctx, const SheetReadOptions& options = {});

}  // namespace tavlin::workbook
