// xls workbooks: BIFF8 (Excel 97 and later) and BIFF5/7 (Excel 5 and 95) in a
// compound file, and single-sheet BIFF3/BIFF4 files (Excel 3 and 4).
#include "workbook/xls_reader.h"

#include <algorithm>

#include "workbook/biff_records.h"
#include "workbook/cfb.h"
#include "workbook/codepage.h"
#include "workbook/file_bytes.h"
#include "workbook/grid_builder.h"
#include "workbook/le_bytes.h"
#include "workbook/number_cell.h"
#include "workbook/number_format.h"

namespace tavlin::workbook {
namespace {

using biff::Continued;
using biff::Record;
using biff::RecordReader;

enum class SheetKind : uint8_t { Worksheet, Chart, Module };

struct SheetInfo {
  size_t offset = 0;  // stream offset of the sheet's BOF record
  SheetKind kind = SheetKind::Worksheet;
};

AppError damaged(const std::string& what) { return AppError("Damaged xls workbook: " + what); }

class XlsWorkbook final : public WorkbookReader {
 public:
  XlsWorkbook(std::string stream, int biff) : stream_(std::move(stream)), biff_(biff) {}

  const std::vector<std::string>& sheet_names() const override { return names_; }

  Result<SheetGrid> read_sheet(size_t index) override {
    if (index >= sheets_.size()) return AppError("No sheet at position " + std::to_string(index));
    const SheetInfo& s = sheets_[index];
    if (s.kind == SheetKind::Chart) return AppError("Sheet '" + names_[index] + "' is a chart and holds no cells");
    if (s.kind == SheetKind::Module) return AppError("Sheet '" + names_[index] + "' is a macro module");
    auto grid = read_cells(s.offset);
    if (!grid) return std::move(grid).error().context("Cannot read sheet '" + names_[index] + "'");
    return grid;
  }

  Status parse_globals();
  // BIFF3/BIFF4 files hold one worksheet and its formats in one stream.
  Status parse_single_sheet(std::string name);

 private:
  Result<SheetGrid> read_cells(size_t offset);
  void take_format(const Record& r, Continued& c, RecordReader& rd);
  bool take_style(const Record& r);
  Status take_sst(const Record& r, RecordReader& rd);
  Cell number_cell(double v, uint16_t xf) const { return workbook::number_cell(v, formats_, xf, date1904_); }

  std::string stream_;
  int biff_;  // 3, 4, 5 (also BIFF7) or 8
  uint16_t codepage_ = 1252;
  bool date1904_ = false;
  NumberFormats formats_;
  uint32_t format_count_ = 0;  // BIFF3/4 formats are numbered in order
  std::vector<Cell> sst_;
  std::vector<SheetInfo> sheets_;
  std::vector<std::string> names_;
};

void XlsWorkbook::take_format(const Record& r, Continued& c, RecordReader& rd) {
  std::string code;
  uint16_t id = 0;
  bool ok;
  if (biff_ == 8) {
    c.gather(r, rd);
    ok = c.u16(id) && c.unicode_string(true, code);
  } else if (biff_ == 5) {
    c.reset(r);
    ok = c.u16(id) && c.byte_string(false, codepage_, code);
  } else {
    c.reset(r);
    id = static_cast<uint16_t>(format_count_++);
    ok = (r.id == biff::kFormat2 || c.skip(2)) && c.byte_string(false, codepage_, code);
  }
  if (ok) formats_.add_code(id, code);
}

// XF records: the number format of cell style number i (in record order).
bool XlsWorkbook::take_style(const Record& r) {
  if (r.id == biff::kXf && biff_ >= 5 && r.size >= 4) {
    formats_.add_style(le16(r.data + 2));
    return true;
  }
  if ((r.id == biff::kXf3 || r.id == biff::kXf4) && biff_ < 5 && r.size >= 2) {
    formats_.add_style(r.data[1]);
    return true;
  }
  return false;
}

// The shared strings: every LABELSST cell names one by its index. A table cut
// short keeps the strings read so far.
Status XlsWorkbook::take_sst(const Record& r, RecordReader& rd) {
  Continued c;
  c.gather(r, rd);
  uint32_t total = 0, unique = 0;
  if (!c.u32(total) || !c.u32(unique)) return damaged("shared string table is truncated");
  // Each string takes at least 3 bytes, which caps a forged count.
  sst_.reserve(std::min<size_t>(unique, c.remaining() / 3));
  std::string s;
  for (uint32_t i = 0; i < unique && c.remaining() > 0; ++i) {
    if (!c.unicode_string(true, s)) break;
    sst_.push_back(Cell::string(s));
  }
  return ok_status();
}

Status XlsWorkbook::parse_globals() {
  RecordReader rd(stream_);
  Record r;
  Continued c;
  std::vector<std::string> raw_names;  // BIFF5 names wait for the code page
  bool ended = false;
  while (!ended && rd.next(r)) {
    switch (r.id) {
      case biff::kFilePass:
        return AppError("The workbook is encrypted (password-protected)");
      case biff::kCodePage:
        if (r.size >= 2) codepage_ = le16(r.data);
        break;
      case biff::kDateMode:
        if (r.size >= 2) date1904_ = le16(r.data) == 1;
        break;
      case biff::kBoundSheet: {
        if (r.size < 6) return damaged("sheet entry is truncated");
        SheetInfo s;
        s.offset = le32(r.data);
        const uint8_t type = r.data[5];
        // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 VBA module.
        s.kind = type == 2 ? SheetKind::Chart : type == 6 ? SheetKind::Module : SheetKind::Worksheet;
        std::string name;
        c.reset(r);
        c.skip(6);
        if (biff_ == 8) {
          if (!c.unicode_string(false, name)) return damaged("sheet name is truncated");
        } else {
          uint8_t n = 0;
          if (!c.u8(n) || c.remaining() < n) return damaged("sheet name is truncated");
          name.assign(reinterpret_cast<const char*>(r.data) + 7, n);
        }
        if (s.kind == SheetKind::Module) break;  // code, not a sheet
        sheets_.push_back(s);
        raw_names.push_back(std::move(name));
        break;
      }
      case biff::kFormat:
        take_format(r, c, rd);
        break;
      case biff::kXf:
        take_style(r);
        break;
      case biff::kSst:
        if (biff_ == 8) {
          auto st = take_sst(r, rd);
          if (!st) return st;
        }
        break;
      case biff::kEof:
        ended = true;
        break;
      default:
        break;
    }
  }
  if (!ended) return damaged("workbook globals are truncated");
  formats_.resolve();
  for (auto& raw : raw_names) {
    if (biff_ == 8) {
      names_.push_back(std::move(raw));
    } else {
      std::string name;
      append_codepage_text(name, raw, codepage_);
      names_.push_back(std::move(name));
    }
  }
  return ok_status();
}

Status XlsWorkbook::parse_single_sheet(std::string name) {
  RecordReader rd(stream_);
  Record r;
  Continued c;
  while (rd.next(r) && r.id != biff::kEof) {
    if (r.id == biff::kCodePage && r.size >= 2) codepage_ = le16(r.data);
    if (r.id == biff::kDateMode && r.size >= 2) date1904_ = le16(r.data) == 1;
    if (r.id == biff::kFilePass) return AppError("The workbook is encrypted (password-protected)");
    if (r.id == biff::kFormat || r.id == biff::kFormat2) take_format(r, c, rd);
    take_style(r);
  }
  formats_.resolve();
  sheets_.push_back({0, SheetKind::Worksheet});
  names_.push_back(std::move(name));
  return ok_status();
}

Result<SheetGrid> XlsWorkbook::read_cells(size_t offset) {
  if (offset >= stream_.size()) return damaged("sheet position lies outside the workbook");
  RecordReader rd(stream_, offset);
  Record r;
  if (!rd.next(r) || (r.id != biff::kBof8 && r.id != biff::kBof3 && r.id != biff::kBof4) || r.size < 4)
    return damaged("sheet does not start with a BOF record");
  const uint16_t dt = le16(r.data + 2);
  if (dt == 0x0020) return AppError("The sheet is a chart and holds no cells");
  if (dt == 0x0006) return AppError("The sheet is a macro module");

  GridBuilder grid;
  Continued c;
  std::string text;
  int depth = 0;  // charts embedded in the sheet have their own BOF ... EOF
  bool ended = false;
  bool pending_string = false;  // a formula whose text comes in the next STRING record
  uint16_t pending_row = 0, pending_col = 0;
  // An xls sheet has 256 columns; a cell beyond them is forged.
  auto add = [&](uint32_t row, uint32_t col, Cell cell) {
    if (col > 255) return Status(damaged("cell lies outside the 256 columns of a sheet"));
    return grid.add(row, col, std::move(cell));
  };
  auto need = [&](uint32_t n) { return r.size >= n ? ok_status() : Status(damaged("cell record is truncated")); };

  while (!ended && rd.next(r)) {
    if (r.id == biff::kBof8 || r.id == biff::kBof3 || r.id == biff::kBof4 || r.id == biff::kBof2) {
      ++depth;
      continue;
    }
    if (r.id == biff::kEof) {
      if (depth == 0) ended = true;
      else --depth;
      continue;
    }
    if (depth > 0) continue;
    Status st = ok_status();
    switch (r.id) {
      case biff::kNumber:
        if (!(st = need(14))) break;
        st = add(le16(r.data), le16(r.data + 2), number_cell(le_f64(r.data + 6), le16(r.data + 4)));
        break;
      case biff::kRk:
        if (!(st = need(10))) break;
        st = add(le16(r.data), le16(r.data + 2), number_cell(biff::rk_value(le32(r.data + 6)), le16(r.data + 4)));
        break;
      case biff::kMulRk: {
        if (!(st = need(6))) break;
        const uint16_t row = le16(r.data);
        const uint32_t first = le16(r.data + 2);
        const uint32_t n = (r.size - 6) / 6;
        for (uint32_t i = 0; i < n && st; ++i) {
          const uint8_t* p = r.data + 4 + 6 * i;
          st = add(row, first + i, number_cell(biff::rk_value(le32(p + 2)), le16(p)));
        }
        break;
      }
      case biff::kLabelSst: {
        if (!(st = need(10))) break;
        const uint32_t idx = le32(r.data + 6);
        if (idx >= sst_.size()) {
          st = damaged("cell names a shared string that does not exist");
          break;
        }
        st = add(le16(r.data), le16(r.data + 2), sst_[idx]);
        break;
      }
      case biff::kLabel:
      case biff::kRString: {
        if (!(st = need(8))) break;
        if (biff_ == 8) c.gather(r, rd);
        else c.reset(r);
        c.skip(6);
        const bool ok = biff_ == 8 ? c.unicode_string(true, text) : c.byte_string(true, codepage_, text);
        if (!ok) {
          st = damaged("text cell is truncated");
          break;
        }
        st = add(le16(r.data), le16(r.data + 2), Cell::string(text));
        break;
      }
      case biff::kBoolErr:
        if (!(st = need(8))) break;
        // An error value holds a place in the range but has no cell value.
        st = add(le16(r.data), le16(r.data + 2), r.data[7] ? Cell() : Cell::boolean(r.data[6] != 0));
        break;
      case biff::kFormula:
      case biff::kFormula3:
      case biff::kFormula4: {
        if (!(st = need(14))) break;
        const uint16_t row = le16(r.data), col = le16(r.data + 2);
        const uint8_t* v = r.data + 6;
        pending_string = false;
        if (le16(v + 6) != 0xFFFF) {
          st = add(row, col, number_cell(le_f64(v), le16(r.data + 4)));
        } else if (v[0] == 0) {
          pending_string = true;
          pending_row = row;
          pending_col = col;
        } else if (v[0] == 1) {
          st = add(row, col, Cell::boolean(v[2] != 0));
        } else if (v[0] == 2) {
          st = add(row, col, Cell());
        } else if (v[0] == 3) {
          st = add(row, col, Cell::string(""));
        }
        break;
      }
      case biff::kString:
        if (!pending_string) break;
        pending_string = false;
        if (biff_ == 8) c.gather(r, rd);
        else c.reset(r);
        if (!(biff_ == 8 ? c.unicode_string(true, text) : c.byte_string(true, codepage_, text))) {
          st = damaged("formula text is truncated");
          break;
        }
        st = add(pending_row, pending_col, Cell::string(text));
        break;
      default:
        break;
    }
    TAVLIN_RETURN_IF_ERROR(st);
  }
  if (rd.truncated()) return damaged("sheet is truncated");
  return grid.finish();
}

int biff_version_of_bof(const Record& r, int fallback) {
  if (r.size < 2) return fallback;
  switch (le16(r.data)) {
    case 0x0600: return 8;
    case 0x0500: return 5;
    default: return fallback;
  }
}

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xls_bytes(std::string bytes, const std::string& single_sheet_name) {
  std::string stream;
  int fallback = 8;
  if (CompoundFile::has_signature(bytes)) {
    auto cf = CompoundFile::parse(std::move(bytes));
    TAVLIN_RETURN_IF_ERROR(cf);
    if (cf->has_stream("Workbook")) {
      auto s = cf->read_stream("Workbook");
      TAVLIN_RETURN_IF_ERROR(s);
      stream = std::move(*s);
    } else if (cf->has_stream("Book")) {
      auto s = cf->read_stream("Book");
      TAVLIN_RETURN_IF_ERROR(s);
      stream = std::move(*s);
      fallback = 5;
    } else if (cf->has_stream("EncryptedPackage")) {
      return AppError("The workbook is encrypted (password-protected)");
    } else {
      return AppError("The compound file holds no Excel workbook");
    }
  } else {
    stream = std::move(bytes);
    fallback = 0;
  }

  RecordReader rd(stream);
  Record r;
  if (!rd.next(r) || r.size < 4) return AppError("Not an xls workbook");
  if (r.id == biff::kBof8 && fallback != 0) {
    const int biff = biff_version_of_bof(r, fallback);
    if (le16(r.data + 2) != 0x0005) return AppError("Not an xls workbook (no workbook globals)");
    auto wb = std::make_unique<XlsWorkbook>(std::move(stream), biff);
    auto st = wb->parse_globals();
    TAVLIN_RETURN_IF_ERROR(st);
    return std::unique_ptr<WorkbookReader>(std::move(wb));
  }
  if ((r.id == biff::kBof3 || r.id == biff::kBof4) && fallback == 0) {
    if (le16(r.data + 2) != 0x0010) return AppError("Excel 4 workbooks with several sheets are not supported");
    auto wb = std::make_unique<XlsWorkbook>(std::move(stream), r.id == biff::kBof3 ? 3 : 4);
    auto st = wb->parse_single_sheet(single_sheet_name);
    TAVLIN_RETURN_IF_ERROR(st);
    return std::unique_ptr<WorkbookReader>(std::move(wb));
  }
  if (r.id == biff::kBof2 && fallback == 0) return AppError("Excel 2 worksheets are not supported");
  return AppError("Not an xls workbook");
}

Result<std::unique_ptr<WorkbookReader>> open_xls(const std::string& path) {
  auto bytes = read_file_bytes(path);
  TAVLIN_RETURN_IF_ERROR(bytes);
  // A lone Excel 3 or 4 sheet has no name of its own; Excel shows the file's.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return open_xls_bytes(std::move(*bytes), name);
}

}  // namespace tavlin::workbook
