// Reading one worksheet: in pieces on worker threads when it is large, else in one pass.
#include "workbook/xlsx_sheet.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "base/budget.h"
#include "formats/xml_reader.h"
#include "workbook/xlsx_piece_pool.h"
#include "workbook/xlsx_sheet_handler.h"

namespace tavlin::workbook {
namespace {

// The handler starts with -1 as the previous row, so a first row without a number becomes row 0.
// If the parse returns an error, that error goes back and the partly filled grid is dropped.
Result<SheetGrid> read_one_pass(const formats::ZipArchive& zip, const std::string& member,
                                const XlsxSheetContext& ctx) {
  GridBuilder grid;
  SheetHandler handler(ctx, grid, SheetHandler::Mode::Document, -1);
  auto st = formats::parse_zip_member(zip, member, handler, budget::max_bytes());
  TAVLIN_RETURN_IF_ERROR(st);
  return grid.finish();
}

}  // namespace

Result<SheetGrid> read_xlsx_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsxSheetContext& ctx, const SheetReadOptions& options) {
  // A member the archive does not list is passed on as an unknown size instead of failing here.
  // Both lambdas capture by reference, so they may only run while this call is active.
  const formats::ZipMember* m = zip.find(member);
  return read_pieces_or_one_pass(
      m ? std::optional<uint64_t>(m->size) : std::nullopt, options, true,
      [&](unsigned threads) { return read_in_pieces(zip, member, ctx, options, threads); },
      [&] { return read_one_pass(zip, member, ctx); });
}

}  // namespace tavlin::workbook
