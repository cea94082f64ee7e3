#pragma once
// The parallel piece reading of an xlsx sheet: a large sheet's XML is cut at
// row boundaries, the pieces parsed on the piece pool's worker threads (the
// row scanner, or expat for a piece it refuses), and their cells stitched
// together in order.
#include <optional>
#include <string>

#include "base/app_error.h"
#include "formats/zip_reader.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_sheet.h"

namespace tavlin::workbook {

// Reads the sheet in pieces on worker threads. Nothing when the sheet has to
// be read in one pass instead (unusual layout, encoding or any parse error).
std::optional<Result<SheetGrid>> read_in_pieces(const formats::ZipArchive& zip, const std::string& member,
                                                const XlsxSheetContext& ctx, const SheetReadOptions& opt,
                                                unsigned threads);

}  // namespace tavlin::workbook
