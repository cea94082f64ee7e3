#include "workbook/xlsx_sheet.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/text.h"
#include "formats/xml_reader.h"
#include "table/date.h"
#include "workbook/ooxml_text.h"

namespace tavlin::workbook {
namespace {

using formats::find_attr;

enum class CellType : uint8_t { Number, Shared, Inline, Str, Bool, Error, IsoDate, Other };

CellType cell_type(const char* t) {
  if (!t) return CellType::Number;
  std::string_view s(t);
  if (s == "n") return CellType::Number;
  if (s == "s") return CellType::Shared;
  if (s == "inlineStr") return CellType::Inline;
  if (s == "str") return CellType::Str;
  if (s == "b") return CellType::Bool;
  if (s == "e") return CellType::Error;
  if (s == "d") return CellType::IsoDate;
  return CellType::Other;
}

std::string cell_ref_text(uint32_t row, uint32_t col) {
  std::string letters;
  for (uint64_t c = uint64_t{col} + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(uint64_t{row} + 1);
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

Cell string_cell(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return Cell::string(s);
  return Cell::string(unescape_ooxml(s));
}

constexpr int64_t kUnknownRow = std::numeric_limits<int64_t>::min();
// A sheet has 1,048,576 rows and 16,384 columns; a position beyond is damage.
constexpr uint32_t kMaxRow = 1048575;
constexpr uint32_t kMaxCol = 16383;

AppError outside_sheet(const std::string& where) {
  return AppError("Cell lies outside the 1,048,576 rows x 16,384 columns of a sheet: " + where);
}

// Turns <row>/<c> elements into cells. In document mode it reads the whole
// part and takes rows inside <sheetData>; in fragment mode it reads rows
// wrapped in one synthetic root element, which may hold nothing else.
class SheetHandler : public formats::XmlHandler {
 public:
  enum class Mode { Document, Fragment };

  SheetHandler(const XlsxSheetContext& ctx, GridBuilder& out, Mode mode, int64_t prev_row)
      : ctx_(ctx), out_(out), mode_(mode), in_sheet_data_(mode == Mode::Fragment), prev_row_(prev_row) {}

  void start(std::string_view name, const char** attrs) override {
    ++depth_;
    if (mode_ == Mode::Fragment && depth_ == 2 && name != "row") return fail(AppError("unexpected element"));
    if (!in_sheet_data_) {
      if (name == "sheetData") in_sheet_data_ = true;
      return;
    }
    if (in_cell_) {
      if (name == "v") {
        in_v_ = true;
        has_v_ = true;
        value_.clear();
      } else if (name == "is") {
        in_is_ = true;
        has_is_ = true;
        is_text_.clear();
      } else if (in_is_) {
        if (name == "rPh") ++phonetic_depth_;
        else if (name == "t" && phonetic_depth_ == 0) in_t_ = true;
      }
      return;
    }
    if (in_row_) {
      if (name == "c") start_cell(attrs);
      return;
    }
    if (name == "row") start_row(attrs);
  }

  void end(std::string_view name) override {
    --depth_;
    if (!in_sheet_data_) return;
    if (in_cell_) {
      if (name == "v") in_v_ = false;
      else if (name == "t") in_t_ = false;
      else if (name == "rPh") phonetic_depth_ -= phonetic_depth_ > 0;
      else if (name == "is") in_is_ = false;
      else if (name == "c") end_cell();
      return;
    }
    if (in_row_ && name == "row") {
      in_row_ = false;
      prev_row_ = row_;
    } else if (!in_row_ && name == "sheetData" && mode_ == Mode::Document) {
      in_sheet_data_ = false;
    }
  }

  void text(std::string_view s) override {
    if (in_v_) {
      value_.append(s);
    } else if (in_t_) {
      is_text_.append(s);
    } else if (mode_ == Mode::Fragment && depth_ == 1 && !trim_ascii(s).empty()) {
      fail(AppError("unexpected text"));
    }
  }

  bool needs_one_pass() const { return needs_one_pass_; }

 private:
  void start_row(const char** attrs) {
    if (const char* r = find_attr(attrs, "r")) {
      uint64_t n = 0;
      std::string_view s(r);
      if (s.empty() || s.size() > 10) return fail(AppError("Invalid row number: " + std::string(s)));
      for (char c : s) {
        if (c < '0' || c > '9') return fail(AppError("Invalid row number: " + std::string(s)));
        n = n * 10 + static_cast<uint64_t>(c - '0');
      }
      if (n == 0) return fail(AppError("Invalid row number: " + std::string(s)));
      if (n - 1 > kMaxRow) return fail(outside_sheet("row " + std::string(s)));
      row_ = static_cast<int64_t>(n - 1);
    } else {
      if (prev_row_ == kUnknownRow) {
        needs_one_pass_ = true;
        return fail(AppError("row without number at the start of a piece"));
      }
      row_ = prev_row_ + 1;
      if (row_ > int64_t{kMaxRow}) return fail(outside_sheet("row " + std::to_string(row_ + 1)));
    }
    in_row_ = true;
    next_col_ = 0;
  }

  void start_cell(const char** attrs) {
    const char* r = nullptr;
    const char* t = nullptr;
    const char* s = nullptr;
    for (const char** a = attrs; *a; a += 2) {
      std::string_view n = formats::local_name(a[0]);
      if (n == "r") r = a[1];
      else if (n == "t") t = a[1];
      else if (n == "s") s = a[1];
    }
    if (r) {
      if (!parse_cell_ref(r, cell_row_, cell_col_)) return fail(AppError("Invalid cell reference: " + std::string(r)));
      if (cell_row_ > kMaxRow || cell_col_ > kMaxCol) return fail(outside_sheet(r));
    } else {
      if (next_col_ > kMaxCol) return fail(outside_sheet(cell_ref_text(static_cast<uint32_t>(row_), next_col_)));
      cell_row_ = static_cast<uint32_t>(row_);
      cell_col_ = next_col_;
    }
    style_ = 0;
    if (s) {
      uint64_t v = 0;
      for (const char* p = s; *p && v <= UINT32_MAX; ++p) {
        if (*p < '0' || *p > '9') {
          v = 0;
          break;
        }
        v = v * 10 + static_cast<uint64_t>(*p - '0');
      }
      style_ = v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
    }
    type_ = cell_type(t);
    in_cell_ = true;
    has_v_ = has_is_ = in_v_ = in_is_ = in_t_ = false;
    phonetic_depth_ = 0;
  }

  void end_cell() {
    in_cell_ = false;
    next_col_ = cell_col_ + 1;
    std::optional<Cell> cell;
    switch (type_) {
      case CellType::Number: {
        if (!has_v_) break;
        std::string_view v = trim_ascii(value_);
        if (v.empty()) break;
        auto x = num::parse_numeric(v);
        if (!x) return fail(AppError("Invalid number in cell " + cell_ref_text(cell_row_, cell_col_)));
        // "inf" and "nan" parse as numbers; like the binary formats' infinities, they hold no value.
        if (!std::isfinite(*x))
          cell = Cell::null();
        else if (ctx_.formats && ctx_.formats->style_is_date(style_))
          cell = Cell::string(date::excel_datetime_str(*x, ctx_.date1904));
        else
          cell = Cell::real(*x);
        break;
      }
      case CellType::Shared: {
        if (!has_v_) break;
        std::string_view v = trim_ascii(value_);
        uint64_t idx = 0;
        bool ok = !v.empty() && v.size() <= 10;
        for (char c : v) {
          if (c < '0' || c > '9') ok = false;
          idx = idx * 10 + static_cast<uint64_t>(c - '0');
        }
        if (!ok || !ctx_.shared_strings || idx >= ctx_.shared_strings->size())
          return fail(AppError("Invalid shared string index in cell " + cell_ref_text(cell_row_, cell_col_)));
        cell = (*ctx_.shared_strings)[idx];
        break;
      }
      case CellType::Inline:
        if (has_is_) cell = string_cell(is_text_);
        else if (has_v_) cell = string_cell(value_);
        break;
      case CellType::Str:
      case CellType::Other:
        if (has_v_) cell = string_cell(value_);
        break;
      case CellType::Bool: {
        if (!has_v_) break;
        std::string_view v = trim_ascii(value_);
        if (v == "1" || v == "true") cell = Cell::boolean(true);
        else if (v == "0" || v == "false") cell = Cell::boolean(false);
        else return fail(AppError("Invalid boolean in cell " + cell_ref_text(cell_row_, cell_col_)));
        break;
      }
      case CellType::Error:
        if (has_v_) cell = Cell::null();  // in the used range, but no value
        break;
      case CellType::IsoDate:
        if (has_v_) cell = Cell::string(value_);
        break;
    }
    if (!cell) return;
    // Text a cell holds on its own counts towards the budget (shared strings are counted once, on opening).
    if (type_ != CellType::Shared && cell->is_string() && cell->str().size() > 15) {
      auto st = out_.charge_bytes(cell->str().size() + 16);
      if (!st) return fail(std::move(st).error());
    }
    auto st = out_.add(cell_row_, cell_col_, std::move(*cell));
    if (!st) fail(std::move(st).error());
  }

  const XlsxSheetContext& ctx_;
  GridBuilder& out_;
  Mode mode_;
  int depth_ = 0;
  bool in_sheet_data_;
  bool in_row_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false;
  bool has_v_ = false, has_is_ = false;
  bool needs_one_pass_ = false;
  int phonetic_depth_ = 0;
  int64_t prev_row_;
  int64_t row_ = -1;
  uint32_t next_col_ = 0;
  uint32_t cell_row_ = 0, cell_col_ = 0;
  uint32_t style_ = 0;
  CellType type_ = CellType::Number;
  std::string value_, is_text_;
};

Result<SheetGrid> read_one_pass(const formats::ZipArchive& zip, const std::string& member,
                                const XlsxSheetContext& ctx) {
  GridBuilder grid;
  SheetHandler handler(ctx, grid, SheetHandler::Mode::Document, -1);
  auto st = formats::parse_zip_member(zip, member, handler, budget::max_bytes());
  TAVLIN_RETURN_IF_ERROR(st);
  return grid.finish();
}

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

struct Piece {
  size_t seq;
  std::string xml;
};

struct PieceResult {
  bool done = false;
  bool ok = false;
  GridBuilder grid;
};

// Worker threads that parse pieces of rows; results kept in piece order.
class PiecePool {
 public:
  PiecePool(const XlsxSheetContext& ctx, unsigned threads, std::atomic<uint64_t>* bytes)
      : ctx_(ctx), bytes_(bytes), max_queue_(2 * threads) {
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
    } catch (...) {
      close();  // threads already started must end before the vector goes
      throw;
    }
  }
  ~PiecePool() { close(); }

  void submit(std::string xml) {
    std::unique_lock<std::mutex> lock(m_);
    space_.wait(lock, [&] { return queue_.size() < max_queue_ || failed_; });
    size_t seq = results_.size();
    results_.emplace_back();
    results_.back().grid = GridBuilder(bytes_);
    queue_.push_back({seq, std::move(xml)});
    work_.notify_one();
  }

  // An empty buffer for the next piece, reusing one the workers are done with.
  std::string take_buffer() {
    std::lock_guard<std::mutex> lock(m_);
    if (spare_.empty()) return std::string();
    std::string s = std::move(spare_.back());
    spare_.pop_back();
    return s;
  }

  bool failed() {
    std::lock_guard<std::mutex> lock(m_);
    return failed_;
  }

  // Waits for every piece; false when any failed.
  bool finish() {
    close();
    return !failed_;
  }

  std::deque<PieceResult>& results() { return results_; }

 private:
  void close() {
    {
      std::lock_guard<std::mutex> lock(m_);
      closed_ = true;
    }
    work_.notify_all();
    for (auto& w : workers_)
      if (w.joinable()) w.join();
  }

  void run() {
    for (;;) {
      Piece piece;
      GridBuilder* grid;
      {
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        piece = std::move(queue_.front());
        queue_.pop_front();
        grid = &results_[piece.seq].grid;  // deque: stable while others are added
        space_.notify_one();
      }
      bool ok = false;
      if (!failed_flag_.load(std::memory_order_relaxed)) {
        try {
          SheetHandler handler(ctx_, *grid, SheetHandler::Mode::Fragment, piece.seq == 0 ? -1 : kUnknownRow);
          formats::XmlParser parser(handler, "UTF-8");
          // Small slices keep expat's own copy of the input small and warm.
          ok = parser.feed("<w>", false).ok();
          std::string_view rest(piece.xml);
          while (ok && !rest.empty()) {
            size_t n = std::min<size_t>(rest.size(), 64 * 1024);
            ok = parser.feed(rest.substr(0, n), false).ok();
            rest.remove_prefix(n);
          }
          ok = ok && parser.feed("</w>", true).ok();
        } catch (const std::exception&) {
          ok = false;
        }
      }
      piece.xml.clear();
      std::lock_guard<std::mutex> lock(m_);
      if (spare_.size() < max_queue_ + 2) spare_.push_back(std::move(piece.xml));
      results_[piece.seq].done = true;
      results_[piece.seq].ok = ok;
      if (!ok) {
        failed_ = true;
        failed_flag_.store(true, std::memory_order_relaxed);
        space_.notify_all();
      }
    }
  }

  const XlsxSheetContext& ctx_;
  std::atomic<uint64_t>* bytes_;
  size_t max_queue_;
  std::mutex m_;
  std::condition_variable work_, space_;
  std::deque<Piece> queue_;
  std::deque<PieceResult> results_;
  std::vector<std::string> spare_;
  std::vector<std::thread> workers_;
  bool closed_ = false;
  bool failed_ = false;
  std::atomic<bool> failed_flag_{false};
};

// Reads the sheet in pieces on worker threads. Nothing when the sheet has to
// be read in one pass instead (unusual layout, encoding or any parse error).
std::optional<Result<SheetGrid>> read_in_pieces(const formats::ZipArchive& zip, const std::string& member,
                                                const XlsxSheetContext& ctx, const SheetReadOptions& opt,
                                                unsigned threads) {
  auto stream = zip.stream(member, budget::max_bytes());
  if (!stream) return std::nullopt;
  std::string buf;
  auto more = [&]() -> int {  // 1: got data, 0: end, -1: error
    auto chunk = (*stream)->next();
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
  PiecePool pool(ctx, threads, &bytes);
  // Rows collect in `piece`; a full piece is cut before a row start tag and
  // handed over whole, so row text is copied only once.
  std::string piece = buf.substr(first_row);
  std::string().swap(buf);
  size_t cut_scan = opt.block_bytes;  // where the search for the next cut resumes
  for (;;) {
    auto chunk = (*stream)->next();
    if (!chunk || pool.failed()) return std::nullopt;
    if (chunk->empty()) break;
    if (piece.capacity() < opt.block_bytes) piece.reserve(opt.block_bytes + (size_t{1} << 18));
    piece.append(*chunk);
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
  if (!pool.finish()) return std::nullopt;
  for (auto& r : pool.results()) {
    if (!r.done || !r.ok) return std::nullopt;
    grid.append(std::move(r.grid));
  }
  return grid.finish();
}

}  // namespace

Result<SheetGrid> read_xlsx_sheet(const formats::ZipArchive& zip, const std::string& member,
                                  const XlsxSheetContext& ctx, const SheetReadOptions& options) {
  const formats::ZipMember* m = zip.find(member);
  unsigned threads = options.threads ? options.threads : std::min(4u, std::thread::hardware_concurrency());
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
