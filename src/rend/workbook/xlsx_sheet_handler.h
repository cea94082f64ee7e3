#pragma once
// The xlsx sheet handler: turns a worksheet's <row>/<c> XML elements into cells of a GridBuilder.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "formats/xml_reader.h"
#include "workbook/grid_builder.h"
#include "workbook/xlsx_sheet.h"

namespace tavlin::workbook {

// The row before a piece's first row, when the piece cannot know it.
constexpr int64_t kUnknownRow = std::numeric_limits<int64_t>::min();

enum class CellType : uint8_t { Number, Shared, Inline, Str, Bool, Error, IsoDate, Other };

// Turns <row>/<c> elements into cells. In document mode it reads the whole
// part and takes rows inside <sheetData>; in fragment mode it reads rows
// wrapped in one synthetic root element, which may hold nothing else.
class SheetHandler : public formats::XmlHandler {
 public:
  enum class Mode { Document, Fragment };

  SheetHandler(const XlsxSheetContext& ctx, GridBuilder& out, Mode mode, int64_t prev_row)
      : ctx_(ctx), out_(out), mode_(mode), in_sheet_data_(mode == Mode::Fragment), prev_row_(prev_row) {}

  void start(std::string_view name, const char** attrs) override;
  void end(std::string_view name) override;
  void text(std::string_view s) override;

  bool needs_one_pass() const { return needs_one_pass_; }

 private:
  void start_row(const char** attrs);
  void start_cell(const char** attrs);
  void end_cell();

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

}  // namespace tavlin::workbook
