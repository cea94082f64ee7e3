// The xlsx sheet handler: cells from the <row>/<c> elements of a worksheet.
#include "workbook/xlsx_sheet_handler.h"

#include <cmath>
#include <optional>

#include "base/number_text.h"
#include "table/date.h"
#include "workbook/ooxml_text.h"

namespace tavlin::workbook {
namespace {

// An attribute's name after its prefix (sheets are parsed without namespace
// processing, so a colon is the only separator).
std::string_view attr_name(const char* qname) {
  // The start moves past each colon, so the last one counts: "x:r" gives "r", and a name without a
  // colon stays whole. The view points into the attribute's own text.
  const char* start = qname;
  const char* p = qname;
  for (; *p; ++p)
    if (*p == ':') start = p + 1;
  return std::string_view(start, static_cast<size_t>(p - start));
}

// The array alternates names and values and ends with a null name. The first match wins, and null
// means the attribute is absent.
const char* find_attr(const char** attrs, std::string_view local) {
  for (; *attrs; attrs += 2)
    if (attr_name(attrs[0]) == local) return attrs[1];
  return nullptr;
}

// A cell without a type attribute is a number. An unknown type becomes Other, which end_cell reads
// as plain text like Str.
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

// Turns zero-based positions into the form users see, for error messages. Column 27 starts as c =
// 28, gives 'B', then c = 1 gives 'A', so row 0 reads "AB1". The 64-bit sums keep the added 1 from
// wrapping.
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

// Text without "_x" cannot hold an escape, so it skips the unescaping step.
Cell string_cell(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return Cell::string(s);
  return Cell::string(unescape_ooxml(s));
}

// A sheet has 1,048,576 rows and 16,384 columns; a position beyond is damage.
constexpr uint32_t kMaxRow = 1048575;
// Both limits are zero-based, so they are the last valid positions, not counts.
constexpr uint32_t kMaxCol = 16383;

AppError outside_sheet(const std::string& where) {
  return AppError("Cell lies outside the 1,048,576 rows x 16,384 columns of a sheet: " + where);
}

}  // namespace

void SheetHandler::start(std::string_view name, const char** attrs) {
  ++depth_;
  // Depth 1 is the synthetic root of a piece, so whatever opens at depth 2 must be a row.
  if (mode_ == Mode::Fragment && depth_ == 2 && name != "row") return fail(AppError("unexpected element"));
  if (!in_sheet_data_) {
    if (name == "sheetData") in_sheet_data_ = true;
    return;
  }
  // The innermost state is tested first: inside a cell only its value elements matter, and inside
  // a row only cells do.
  if (in_cell_) {
    if (name == "v") {
      in_v_ = true;
      has_v_ = true;
      // Buffers are emptied when their element opens, not when the cell starts, so a repeated
      // element replaces the earlier text.
      value_.clear();
    } else if (name == "is") {
      in_is_ = true;
      has_is_ = true;
      is_text_.clear();
    } else if (in_is_) {
      // Text inside phonetic runs is skipped, while the <t> parts of several rich runs add up in
      // one buffer.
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

void SheetHandler::end(std::string_view name) {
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
    // The next row without a number counts on from here.
    prev_row_ = row_;
  } else if (!in_row_ && name == "sheetData" && mode_ == Mode::Document) {
    // A fragment never gets here, since it counts as sheet data from its root to its end.
    in_sheet_data_ = false;
  }
}

void SheetHandler::text(std::string_view s) {
  // The parser may deliver one text in several calls, so each call appends.
  if (in_v_) {
    value_.append(s);
  } else if (in_t_) {
    is_text_.append(s);
  } else if (mode_ == Mode::Fragment && depth_ == 1 && !trim_ascii(s).empty()) {
    fail(AppError("unexpected text"));
  }
}

void SheetHandler::start_row(const char** attrs) {
  if (const char* r = find_attr(attrs, "r")) {
    uint64_t n = 0;
    std::string_view s(r);
    // Ten digits at most keep n far below the 64-bit limit. Zero is refused before the subtraction
    // below, which would otherwise wrap.
    if (s.empty() || s.size() > 10) return fail(AppError("Invalid row number: " + std::string(s)));
    for (char c : s) {
      if (c < '0' || c > '9') return fail(AppError("Invalid row number: " + std::string(s)));
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n == 0) return fail(AppError("Invalid row number: " + std::string(s)));
    if (n - 1 > kMaxRow) return fail(outside_sheet("row " + std::string(s)));
    row_ = static_cast<int64_t>(n - 1);
  } else {
    // Only the rows of the preceding piece could tell this row's position, so the flag lets the
    // caller see that the sheet needs one pass.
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

void SheetHandler::start_cell(const char** attrs) {
  const char* r = nullptr;
  const char* t = nullptr;
  const char* s = nullptr;
  for (const char** a = attrs; *a; a += 2) {
    std::string_view n = attr_name(a[0]);
    if (n == "r") r = a[1];
    else if (n == "t") t = a[1];
    else if (n == "s") s = a[1];
  }
  if (r) {
    // A reference sets both row and column by itself. The enclosing row and the running column are
    // used only when there is none.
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
    // The loop stops once v passes the 32-bit range, so v cannot overflow. A bad character or too
    // large a number falls back to style 0 instead of failing the sheet.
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
  // The flags must be reset for each cell, because value_ and is_text_ may still hold an earlier
  // cell's text.
  has_v_ = has_is_ = in_v_ = in_is_ = in_t_ = false;
  phonetic_depth_ = 0;
}

void SheetHandler::end_cell() {
  in_cell_ = false;
  // This advances even when the cell turns out empty: after C5 (column 2), a cell without a
  // reference lands in column 3.
  next_col_ = cell_col_ + 1;
  // Stays unset when the cell has no value, and then nothing is added to the grid. That differs
  // from a null cell, which is added.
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
      // The loop runs on after a bad character, which may leave idx meaningless, so ok is tested
      // before idx is used.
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
      // The inline element wins over a plain value when a cell has both.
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
      // The date stays as the text in the file, neither parsed nor unescaped.
      if (has_v_) cell = Cell::string(value_);
      break;
  }
  if (!cell) return;
  // Text a cell holds on its own counts towards the budget (shared strings are counted once, on opening).
  if (type_ != CellType::Shared && cell->is_string() && cell->str().size() > 15) {
    // The charge comes before the cell is added, so text over the budget never enters the grid. A
    // 20-byte text charges 36 bytes, a 15-byte one nothing.
    auto st = out_.charge_bytes(cell->str().size() + 16);
    if (!st) return fail(std::move(st).error());
  }
  auto st = out_.add(cell_row_, cell_col_, std::move(*cell));
  if (!st) fail(std::move(st).error());
}

}  // namespace tavlin::workbook
