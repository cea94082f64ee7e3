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

// The sheet's XML as it is inflated, chunk by chunk: through the faster
// inflater when the member allows, the zip reader's stream otherwise.
class SheetChunks {
 public:
  static std::optional<SheetChunks> open(const formats::ZipArchive& zip, const std::string& member,
                                         const std::string& path) {
    auto stream = zip.stream(member, budget::max_bytes());
    if (!stream) return std::nullopt;
    SheetChunks c;
    c.stream_ = std::move(stream).value();
    c.fast_ = FastInflate::open(path, member, budget::max_bytes());
    return c;
  }
  // The next chunk (valid until the next call); empty at the end; nothing on damage.
  std::optional<std::string_view> next() {
    if (fast_) {
      std::string_view chunk;
      if (!fast_->next(chunk)) return std::nullopt;
      return chunk;
    }
    auto chunk = stream_->next();
    if (!chunk) return std::nullopt;
    return *chunk;
  }

 private:
  std::unique_ptr<formats::ZipStream> stream_;
  std::unique_ptr<FastInflate> fast_;
};

constexpr size_t kOverlap = 256;  // longer than any prefixed tag we look for

// The part of the sheet before its first row.
struct SheetHead {
  std::string bytes;    // the head, then whatever was inflated after it
  std::string row_tag;  // "<" + prefix + "row"
  size_t first_row = 0; // where the first row starts in `bytes`
};

// Reads until the first row start tag inside <sheetData>. Nothing when there
// is none within the first 64 MiB, or the member is damaged.
std::optional<SheetHead> read_head(SheetChunks& chunks) {
  constexpr size_t kMaxHead = size_t{64} << 20;
  SheetHead head;
  std::string& buf = head.bytes;
  size_t sheet_data_at = 0;
  size_t scanned = 0;  // searches resume a little before the end of the last one
  for (;;) {
    if (head.row_tag.empty()) {
      if (auto tag = row_tag_from(buf, scanned, sheet_data_at)) {
        head.row_tag = *tag;
        scanned = sheet_data_at;
      }
    }
    if (!head.row_tag.empty()) {
      head.first_row = find_row_tag(buf, head.row_tag, scanned);
      if (head.first_row != std::string::npos) return head;
    }
    scanned = std::max(scanned, buf.size() > kOverlap ? buf.size() - kOverlap : size_t{0});
    if (buf.size() > kMaxHead) return std::nullopt;
    auto chunk = chunks.next();
    if (!chunk || chunk->empty()) return std::nullopt;
    buf.append(*chunk);
  }
}

// True when the head declares UTF-8 and nests the rows as worksheet >
// sheetData, the layout pieces can be cut from; `skeleton` then holds the
// parse of the head, to be ended with the part after the rows.
bool plain_layout(const SheetHead& head, formats::XmlParser& skeleton, const SkeletonHandler& nesting) {
  if (!declares_utf8(head.bytes)) return false;
  if (!skeleton.feed(std::string_view(head.bytes).substr(0, head.first_row), false).ok()) return false;
  return nesting.stack.size() == 2 && nesting.stack[1] == "sheetData";
}

// Hands the rows to the pool in pieces of about `block_bytes`, each cut just
// before a row start tag, so row text is copied only once. Returns what is
// left at the end of the member (the last rows, </sheetData> and what
// follows), or nothing on damage or once a piece failed.
std::optional<std::string> cut_into_pieces(SheetChunks& chunks, std::string piece, const std::string& row_tag,
                                           size_t block_bytes, PiecePool& pool) {
  size_t cut_scan = block_bytes;  // where the search for the next cut resumes
  // The rows read with the head are cut like the rest.
  for (bool first = true;; first = false) {
    if (!first) {
      auto chunk = chunks.next();
      if (!chunk || pool.failed()) return std::nullopt;
      if (chunk->empty()) return piece;
      if (piece.capacity() < block_bytes) piece.reserve(block_bytes + (size_t{1} << 18));
      piece.append(*chunk);
    }
    while (piece.size() > block_bytes) {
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
      cut_scan = block_bytes;
    }
  }
}

// Hands the last rows of `rest` to the pool and ends the skeleton parse with
// </sheetData> and what follows. False when the end tag is missing or the
// part after the rows does not parse.
bool finish_rows(std::string rest, const std::string& row_tag, formats::XmlParser& skeleton, PiecePool& pool) {
  const std::string end_tag = "</" + row_tag.substr(1, row_tag.size() - 4) + "sheetData";
  const size_t end = rest.rfind(end_tag);
  if (end == std::string::npos) return false;
  std::string tail = rest.substr(end);
  rest.resize(end);
  if (!rest.empty()) pool.submit(std::move(rest));
  return skeleton.feed(tail, true).ok();
}

}  // namespace

// Reads the sheet in pieces on worker threads. Nothing when the sheet has to
// be read in one pass instead (unusual layout, encoding or any parse error);
// a budget refusal is thrown.
std::optional<Result<SheetGrid>> read_in_pieces(const formats::ZipArchive& zip, const std::string& member,
                                                const XlsxSheetContext& ctx, const SheetReadOptions& opt,
                                                unsigned threads) {
  auto chunks = SheetChunks::open(zip, member, ctx.path);
  if (!chunks) return std::nullopt;
  auto head = read_head(*chunks);
  if (!head) return std::nullopt;
  SkeletonHandler nesting;
  formats::XmlParser skeleton(nesting);
  if (!plain_layout(*head, skeleton, nesting)) return std::nullopt;

  std::atomic<uint64_t> bytes{0};
  GridBuilder grid(&bytes);
  PiecePool pool([&ctx](const std::string& xml, size_t seq, GridBuilder& g) { return parse_piece(ctx, xml, seq, g); },
                 threads, &bytes);
  std::string rows = head->bytes.substr(head->first_row);
  const std::string row_tag = std::move(head->row_tag);
  head.reset();
  auto rest = cut_into_pieces(*chunks, std::move(rows), row_tag, opt.block_bytes, pool);
  if (!rest || !finish_rows(std::move(*rest), row_tag, skeleton, pool)) {
    pool.abandon();
    return std::nullopt;
  }
  if (!pool.finish(grid)) return std::nullopt;
  return grid.finish();
}

}  // namespace tavlin::workbook
