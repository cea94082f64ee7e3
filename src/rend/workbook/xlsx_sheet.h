#pragma once
// Reading one worksheet part of an xlsx/xlsm workbook: the sheet XML streams
// from the zip member through expat into a GridBuilder. Large sheets are cut
// at row boundaries and the pieces parsed on worker threads (plain markup by
// the row scanner); any piece that does not parse cleanly makes the whole
// sheet parse again in one pass, which has the last word on errors.
#include <string>
#include <vector>

#include "base/app_error.h"
#include "formats/zip_reader.h"
#include "workbook/grid_builder.h"
#include "workbook/number_format.h"
#include "workbook/piece_pool.h"

namespace tavlin::workbook {

struct XlsxSheetContext {
  const std::vector<Cell>* shared_strings = nullptr;
  const NumberFormats* formats = nullptr;
  bool date1904 = false;
  std::string path;  // the workbook file, read directly by the fast inflater; empty for one in memory
};

Result<SheetGrid> read_xlsx_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsxSheetContext& ctx, const SheetReadOptions& options = {});

}  // namespace tavlin::workbook
