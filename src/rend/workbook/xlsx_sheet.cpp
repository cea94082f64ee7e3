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
  const formats::ZipMember* m = zip.find(member);
  unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  if (options.read_in_pieces) *options.read_in_pieces = false;
  if (m && m->size >= options.min_parallel_bytes && threads > 1) {
    std::optional<Result<SheetGrid>> r;
    try {
      r = read_in_pieces(zip, member, ctx, options, threads);
    } catch (const std::exception&) {
      r.reset();  // no thread or no memory for the pieces: one pass instead
    }
    if (r) {
      if (options.read_in_pieces) *options.read_in_pieces = true;
      return std::move(*r);
    }
  }
  return read_one_pass(zip, member, ctx);
}

}  // namespace tavlin::workbook
