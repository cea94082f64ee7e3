// A large xlsx sheet cut at row boundaries, parsed on worker threads and stitched in order.
#include "workbook/xlsx_piece_pool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/budget.h"
#include "formats/xml_reader.h"
#include "workbook/fast_inflate.h"
#include "workbook/grid_builder.h"
#include "workbook/piece_pool.h"
#include "workbook/row_scanner.h"
#include "workbook/xlsx_sheet_handler.h"

namespace tavlin::workbook {
namespace {

// Element stack of the parts around the rows (everything but the rows).
class SkeletonHandler : public formats::XmlHandler {
 public:
  std::vector<std::string> stack;
  void start(std::string_view name, const char**) override { stack.emplace_back(name); }
  void end(std::string_view) override {
    if (!stack.empty()) stack.pop_back();
  }
};

bool declares_utf8(std::string_view head) {
  if (head.size() >= 2 && ((head[0] == '\xFE' && head[1] == '\xFF') || (head[0] == '\xFF' && head[1] == '\xFE')))
    return false;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (head.substr(0, 5) != "<?xml") return head.substr(0, 1) == "<";
  size_t end = head.find("?>");
  if (end == std::string_view::npos) return false;
  std::string_view decl = head.substr(0, end);
  size_t enc = decl.find("encoding");
  if (enc == std::string_view::npos) return true;
  size_t q = decl.find_first_of("\"'", enc);
  if (q == std::string_view::npos) return false;
  size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string_view::npos) return false;
  std::string value(decl.substr(q + 1, q2 - q - 1));
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return value == "utf-8";
}

// Position of the next "<row" start tag (with the sheet's prefix) at or after `from`.
size_t find_row_tag(const std::string& buf, const std::string& tag, size_t from) {
  for (size_t p = buf.find(tag, from); p != std::string::npos; p = buf.find(tag, p + 1)) {
    size_t after = p + tag.size();
    if (after >= buf.size()) return std::string::npos;  // cannot tell yet
    char c = buf[after];
    if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n') return p;
  }
  return std::string::npos;
}

// The "<" + prefix + "row" tag of a sheet, from its <sheetData> start tag.
std::optional<std::string> row_tag_from(const std::string& buf, size_t from, size_t& sheet_data_at) {
  for (size_t p = buf.find("sheetData", from); p != std::string::npos; p = buf.find("sheetData", p + 1)) {
    if (p == 0) continue;
    if (buf[p - 1] == '<') {
      sheet_data_at = p;
      return std::string("<row");
    }
    if (buf[p - 1] == ':') {
      size_t lt = buf.rfind('<', p);
      if (lt == std::string::npos) continue;
      std::string prefix = buf.substr(lt + 1, p - lt - 1);
      if (prefix.find_first_of(" \t\r\n/>\"'") != std::string::npos) continue;
      sheet_data_at = p;
      return "<" + prefix + "row";
    }
  }
  return std::nullopt;
}

// Plain pieces go through the row scanner; one it refuses is parsed again
// from the start by expat.
bool parse_piece(const XlsxSheetContext& ctx, const std::string& xml, size_t seq, GridBuilder& grid) {
  const int64_t prev_row = seq == 0 ? -1 : kUnknownRow;
  {
    SheetHandler handler(ctx, grid, SheetHandler::Mode::Fragment, prev_row);
    if (scan_rows(xml, "w", handler) == ScanResult::Done) return !handler.failed();
  }
  grid.clear();
  SheetHandler handler(ctx, grid, SheetHandler::Mode::Fragment, prev_row);
  formats::XmlParser parser(handler, "UTF-8");
  // Small slices keep expat's own copy of the input small and warm.
  bool ok = parser.feed("<w>", false).ok();
  std::string_view rest(xml);
  while (ok && !rest.empty()) {
    size_t n = std::min<size_t>(rest.size(), 64 * 1024);
    ok = parser.feed(rest.substr(0, n), false).ok();
    rest.remove_prefix(n);
  }
  return ok && parser.feed("</w>", true).ok();
}

}  // namespace

// Reads the sheet in pieces on worker threads. Nothing when the sheet has to
// be read in one pass instead (unusual layout, encoding or any parse error).
std::optional<Result<SheetGrid>> read_in_pieces(const formats::ZipArchive& zip, const std::string& member,
                                                const XlsxSheetContext& ctx, const SheetReadOptions& opt,
                                                unsigned threads) {
  auto stream = zip.stream(member, budget::max_bytes());
  if (!stream) return std::nullopt;
  // The inflater runs ahead of all workers: the faster one when the member allows.
  std::unique_ptr<FastInflate> fast = FastInflate::open(ctx.path, member, budget::max_bytes());
  auto next_chunk = [&]() -> std::optional<std::string_view> {  // empty at the end; nothing on damage
    if (fast) {
      std::string_view chunk;
      if (!fast->next(chunk)) return std::nullopt;
      return chunk;
    }
    auto chunk = (*stream)->next();
    if (!chunk) return std::nullopt;
    return *chunk;
  };
  std::string buf;
  auto more = [&]() -> int {  // 1: got data, 0: end, -1: error
    auto chunk = next_chunk();
    if (!chunk) return -1;
    if (chunk->empty()) return 0;
    buf.append(*chunk);
    return 1;
  };

  // The part before the first row: its encoding and element nesting.
  std::string row_tag;
  size_t sheet_data_at = 0, first_row = std::string::npos;
  size_t scanned = 0;  // searches resume a little before the end of the last one
  constexpr size_t kMaxHead = size_t{64} << 20;
  constexpr size_t kOverlap = 256;  // longer than any prefixed tag we look for
  for (;;) {
    if (row_tag.empty()) {
      if (auto tag = row_tag_from(buf, scanned, sheet_data_at)) {
        row_tag = *tag;
        scanned = sheet_data_at;
      }
    }
    if (!row_tag.empty()) {
      first_row = find_row_tag(buf, row_tag, scanned);
      if (first_row != std::string::npos) break;
    }
    scanned = std::max(scanned, buf.size() > kOverlap ? buf.size() - kOverlap : size_t{0});
    if (buf.size() > kMaxHead) return std::nullopt;
    if (more() != 1) return std::nullopt;
  }
  if (!declares_utf8(buf)) return std::nullopt;
  SkeletonHandler skeleton;
  formats::XmlParser skeleton_parser(skeleton);
  if (!skeleton_parser.feed(std::string_view(buf).substr(0, first_row), false).ok()) return std::nullopt;
  if (skeleton.stack.size() != 2 || skeleton.stack[1] != "sheetData") return std::nullopt;

  std::atomic<uint64_t> bytes{0};
  GridBuilder grid(&bytes);
  PiecePool pool([&ctx](const std::string& xml, size_t seq, GridBuilder& g) { return parse_piece(ctx, xml, seq, g); },
                 threads, &bytes);
  // Rows collect in `piece`; a full piece is cut before a row start tag and
  // handed over whole, so row text is copied only once.
  std::string piece = buf.substr(first_row);
  std::string().swap(buf);
  size_t cut_scan = opt.block_bytes;  // where the search for the next cut resumes
  // The rows read with the head are cut like the rest.
  for (bool first = true;; first = false) {
    if (!first) {
      auto chunk = next_chunk();
      if (!chunk || pool.failed()) return std::nullopt;
      if (chunk->empty()) break;
      if (piece.capacity() < opt.block_bytes) piece.reserve(opt.block_bytes + (size_t{1} << 18));
      piece.append(*chunk);
    }
    while (piece.size() > opt.block_bytes) {
      size_t next = find_row_tag(piece, row_tag, cut_scan);
      if (next == std::string::npos || next == 0) {
        cut_scan = std::max(cut_scan, piece.size() - std::min(piece.size(), kOverlap));
        break;
      }
      std::string rest = pool.take_buffer();
      rest.assign(piece, next);
      piece.resize(next);
      pool.submit(std::move(piece));
      piece = std::move(rest);
      cut_scan = opt.block_bytes;
    }
  }
  // The rest: the last rows, then </sheetData> and what follows it.
  std::string end_tag = "</" + row_tag.substr(1, row_tag.size() - 4) + "sheetData";
  size_t end = piece.rfind(end_tag);
  if (end == std::string::npos) return std::nullopt;
  std::string tail = piece.substr(end);
  piece.resize(end);
  if (!piece.empty()) pool.submit(std::move(piece));
  if (!skeleton_parser.feed(tail, true).ok()) return std::nullopt;
  if (!pool.finish(grid)) return std::nullopt;
  return grid.finish();
}

}  // namespace tavlin::workbook
