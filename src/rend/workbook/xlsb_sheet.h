#pragma once
// Reading one worksheet part of an xlsb workbook: its BIFF12 cell records
// become a SheetGrid. Large sheets are cut before row records and the pieces
// decoded on worker threads; any doubt makes the whole sheet read again in one
// pass, which has the last word on errors.
#include <string>
#include <vector>

#include "base/app_error.h"
#include "formats/zip_reader.h"
#include "workbook/number_format.h"
#include "workbook/piece_pool.h"
#include "workbook/workbook.h"

namespace tavlin::workbook {

struct XlsbSheetContext {
  const std::vector<Cell>* shared_strings = nullptr;
  const NumberFormats* formats = nullptr;
  bool date1904 = false;
  std::string path;  // the workbook file, read directly by the fast inflater; empty for one in memory
};

// Errors read "Damaged xlsb workbook: ..." or are the zip reader's.
Result<SheetGrid> read_xlsb_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsbSheetContext& ctx, const SheetReadOptions& options = {});

}  // namespace tavlin::workbook
