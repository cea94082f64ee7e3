// An xlsb sheet's cell records into a grid: in one pass, or in pieces on worker threads.
#include "workbook/xlsb_sheet.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "base/budget.h"
#include "workbook/biff_records.h"
#include "workbook/fast_inflate.h"
#include "workbook/grid_builder.h"
#include "workbook/le_bytes.h"
#include "workbook/number_cell.h"
#include "workbook/xlsb_records.h"

namespace tavlin::workbook {
namespace {

using xlsb::Cursor;
using xlsb::Record;
using xlsb::RecordReader;

constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;

AppError damaged(const std::string& what) { return AppError("Damaged xlsb workbook: " + what); }

// The records inside the sheet data, row by row, into a grid.
class CellRecords {
 public:
  CellRecords(const XlsbSheetContext& ctx, GridBuilder& grid) : ctx_(ctx), grid_(grid) {}

  Status add(const Record& r) {
    if (r.type > xlsb::kCellRString) return ok_status();
    if (r.type == xlsb::kRowHdr) {
      if (r.size < 4) return damaged("row record is truncated");
      auto st = flush_row(row_);
      TAVLIN_RETURN_IF_ERROR(st);
      row_ = le32(r.data);
      return ok_status();
    }
    if (r.type > xlsb::kFmlaError && r.type != xlsb::kCellRString) return ok_status();
    if (r.type == xlsb::kCellBlank) return ok_status();  // formatting only, no value
    Cursor c(r);
    uint32_t col = 0, style = 0;
    if (!c.u32(col) || !c.u32(style)) return damaged("cell record is truncated");
    style &= 0xFFFFFF;
    Cell cell;
    bool ok = true;
    switch (r.type) {
      case xlsb::kCellRk: {
        uint32_t rk = 0;
        ok = c.u32(rk);
        cell = number_cell(biff::rk_value(rk), *ctx_.formats, style, ctx_.date1904);
        break;
      }
      case xlsb::kCellReal:
      case xlsb::kFmlaNum: {
        double v = 0;
        ok = c.f64(v);
        cell = number_cell(v, *ctx_.formats, style, ctx_.date1904);
        break;
      }
      case xlsb::kCellBool:
      case xlsb::kFmlaBool: {
        uint8_t b = 0;
        ok = c.u8(b);
        cell = Cell::boolean(b != 0);
        break;
      }
      case xlsb::kCellError:
      case xlsb::kFmlaError:
        break;  // in the range, but no value
      case xlsb::kCellSt:
      case xlsb::kFmlaString:
        ok = c.wide_string(text_);
        cell = Cell::string(text_);
        break;
      case xlsb::kCellRString: {
        uint8_t flags = 0;
        ok = c.u8(flags) && c.wide_string(text_);
        cell = Cell::string(text_);
        break;
      }
      case xlsb::kCellIsst: {
        uint32_t idx = 0;
        ok = c.u32(idx);
        if (ok && idx >= ctx_.shared_strings->size())
          return damaged("cell names a shared string that does not exist");
        if (ok) cell = (*ctx_.shared_strings)[idx];
        break;
      }
      default:
        return ok_status();
    }
    if (!ok) return damaged("cell record is truncated");
    if (row_ >= kMaxRows || col >= kMaxCols)
      return damaged("cell lies outside the 1,048,576 rows x 16,384 columns of a sheet");
    if (!pending_.empty() && col < pending_.back().first) ascending_ = false;
    pending_.emplace_back(col, std::move(cell));
    if (pending_.size() >= kMaxCols) return flush_row(row_);  // a row has no more columns: the rest repeat them
    return ok_status();
  }

  Status finish() { return flush_row(row_); }

 private:
  // One row's cells wait here and go to the grid in column order: a row
  // written right to left would otherwise make the grid shift cells for
  // every cell.
  Status flush_row(uint32_t at_row) {
    if (!ascending_)
      std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [col, cell] : pending_) {
      auto st = grid_.add(at_row, col, std::move(cell));
      if (!st) return st;
    }
    pending_.clear();
    ascending_ = true;
    return ok_status();
  }

  const XlsbSheetContext& ctx_;
  GridBuilder& grid_;
  std::vector<std::pair<uint32_t, Cell>> pending_;
  bool ascending_ = true;
  uint32_t row_ = 0;
  std::string text_;
};

Result<SheetGrid> read_one_pass(const formats::ZipArchive& zip, const std::string& member,
                                const XlsbSheetContext& ctx) {
  auto stream = zip.stream(member, budget::max_bytes());
  TAVLIN_RETURN_IF_ERROR(stream);
  formats::ZipStream* zs = stream->get();
  RecordReader rd([zs](char* buf, size_t n) { return zs->read(buf, n); });

  GridBuilder grid;
  CellRecords cells(ctx, grid);
  Record r;
  bool in_data = false;
  for (;;) {
    auto more = rd.next(r);
    TAVLIN_RETURN_IF_ERROR(more);
    if (!*more) break;
    if (r.type == xlsb::kBeginSheetData) {
      in_data = true;
      continue;
    }
    if (r.type == xlsb::kEndSheetData) break;
    if (!in_data) continue;
    auto st = cells.add(r);
    TAVLIN_RETURN_IF_ERROR(st);
  }
  auto st = cells.finish();
  TAVLIN_RETURN_IF_ERROR(st);
  return grid.finish();
}

enum class Header { Complete, Short, Damaged };

// The type and size of the record at p, as RecordReader reads them.
Header record_header(const char* p, size_t avail, uint32_t& type, uint32_t& size, size_t& len) {
  size_t i = 0;
  type = 0;
  for (int k = 0;; ++k) {
    if (k == 2) return Header::Damaged;
    if (i >= avail) return Header::Short;
    const auto b = static_cast<uint8_t>(p[i++]);
    type |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
  }
  size = 0;
  for (int k = 0;; ++k) {
    if (k == 4) return Header::Damaged;
    if (i >= avail) return Header::Short;
    const auto b = static_cast<uint8_t>(p[i++]);
    size |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
  }
  len = i;
  return Header::Complete;
}

bool parse_piece(const XlsbSheetContext& ctx, const std::string& bytes, GridBuilder& grid) {
  RecordReader rd(bytes);
  CellRecords cells(ctx, grid);
  Record r;
  for (;;) {
    auto more = rd.next(r);
    if (!more) return false;
    if (!*more) break;
    if (!cells.add(r)) return false;
  }
  return cells.finish().ok();
}

// The inflated bytes of a sheet part, appended to a buffer as the reading
// needs them: from the faster inflater when the member allows, else from the
// zip stream.
class SheetBytes {
 public:
  // Nothing when the part cannot be streamed.
  static std::optional<SheetBytes> open(const formats::ZipArchive& zip, const std::string& member,
                                        const std::string& path) {
    auto stream = zip.stream(member, budget::max_bytes());
    if (!stream) return std::nullopt;
    SheetBytes in;
    in.stream_ = std::move(*stream);
    in.fast_ = FastInflate::open(path, member, budget::max_bytes());
    return in;
  }

  // Appends the next stretch to `buf`; at the end of the part nothing, and
  // at_end() is true from then on. False when the part is damaged.
  bool more(std::string& buf) {
    std::string_view chunk;
    if (fast_) {
      if (!fast_->next(chunk)) return false;
    } else {
      auto c = stream_->next();
      if (!c) return false;
      chunk = *c;
    }
    if (chunk.empty()) at_end_ = true;
    buf.append(chunk);
    return true;
  }
  bool at_end() const { return at_end_; }

 private:
  std::unique_ptr<formats::ZipStream> stream_;
  std::unique_ptr<FastInflate> fast_;
  bool at_end_ = false;
};

struct RecordAt {
  uint32_t type = 0, size = 0;
  size_t header = 0;  // bytes of type and size before the data
  size_t end(size_t pos) const { return pos + header + size; }
};

enum class Step { Record, End, Stop };

// Reads on until the record at `pos` of `buf` is there whole. End when the
// part ends exactly at `pos`; Stop when it is damaged, ends inside a record,
// or (given a pool) a piece already failed.
Step next_record(SheetBytes& in, std::string& buf, size_t pos, RecordAt& rec, PiecePool* pool) {
  for (;;) {
    Header h = record_header(buf.data() + pos, buf.size() - pos, rec.type, rec.size, rec.header);
    if (h == Header::Damaged) return Step::Stop;
    if (h == Header::Complete && buf.size() - pos - rec.header >= rec.size) return Step::Record;
    if (in.at_end()) return pos == buf.size() ? Step::End : Step::Stop;
    if ((pool && pool->failed()) || !in.more(buf)) return Step::Stop;
  }
}

enum class SheetData { Found, None, Damaged };

// Drops the records before the sheet data. Found leaves `buf` starting at
// the first record inside it; None when the part has no sheet data.
SheetData skip_to_sheet_data(SheetBytes& in, std::string& buf) {
  size_t pos = 0;
  for (;;) {
    RecordAt rec;
    Step step = next_record(in, buf, pos, rec, nullptr);
    if (step == Step::Stop) return SheetData::Damaged;
    if (step == Step::End || rec.type == xlsb::kEndSheetData) return SheetData::None;
    pos = rec.end(pos);
    if (rec.type == xlsb::kBeginSheetData || pos > (size_t{1} << 20)) {
      buf.erase(0, pos);
      pos = 0;
      if (rec.type == xlsb::kBeginSheetData) return SheetData::Found;
    }
  }
}

// Walks the records of the sheet data from the start of `buf` to its end
// record (or the end of the part) and hands them to the pool in pieces. A
// piece is cut before a row record once it holds `block_bytes`, and only
// before a row after the last one, so no row is split between two pieces.
// False when the part is damaged or a piece failed.
bool cut_sheet_data(SheetBytes& in, std::string& buf, size_t block_bytes, PiecePool& pool) {
  bool have_row = false;
  uint32_t last_row = 0;
  size_t pos = 0;  // the next record in buf
  for (;;) {
    RecordAt rec;
    Step step = next_record(in, buf, pos, rec, &pool);
    if (step == Step::Stop) return false;
    if (step == Step::End) break;
    if (rec.type == xlsb::kEndSheetData) {
      buf.resize(pos);
      break;
    }
    if (rec.type == xlsb::kRowHdr && rec.size >= 4) {
      const uint32_t row = le32(reinterpret_cast<const uint8_t*>(buf.data() + pos + rec.header));
      if (pos >= block_bytes && have_row && row > last_row) {
        std::string rest = pool.take_buffer();
        rest.assign(buf, pos);
        buf.resize(pos);
        pool.submit(std::move(buf));
        buf = std::move(rest);
        pos = 0;
      }
      have_row = true;
      last_row = row;
    }
    pos = rec.end(pos);
  }
  if (!buf.empty()) pool.submit(std::move(buf));
  return true;
}

// Reads the sheet data in pieces on worker threads: the records are walked
// here, and cut into pieces decoded by the pool. Nothing when the sheet has
// to be read in one pass instead; a budget refusal is thrown.
std::optional<Result<SheetGrid>> read_in_pieces(const formats::ZipArchive& zip, const std::string& member,
                                                const XlsbSheetContext& ctx, const SheetReadOptions& opt,
                                                unsigned threads) {
  auto in = SheetBytes::open(zip, member, ctx.path);
  if (!in) return std::nullopt;
  std::string buf;
  const SheetData data = skip_to_sheet_data(*in, buf);
  if (data == SheetData::Damaged) return std::nullopt;
  std::atomic<uint64_t> bytes{0};
  GridBuilder grid(&bytes);
  if (data == SheetData::Found) {
    PiecePool pool([&ctx](const std::string& b, size_t, GridBuilder& g) { return parse_piece(ctx, b, g); }, threads,
                   &bytes);
    if (!cut_sheet_data(*in, buf, opt.block_bytes, pool)) {
      pool.abandon();
      return std::nullopt;
    }
    if (!pool.finish(grid)) return std::nullopt;
  }
  return grid.finish();
}

}  // namespace

Result<SheetGrid> read_xlsb_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsbSheetContext& ctx, const SheetReadOptions& options) {
  const formats::ZipMember* m = zip.find(member);
  return read_pieces_or_one_pass(
      m ? std::optional<uint64_t>(m->size) : std::nullopt, options, true,
      [&](unsigned threads) { return read_in_pieces(zip, member, ctx, options, threads); },
      [&] { return read_one_pass(zip, member, ctx); });
}

}  // namespace tavlin::workbook
