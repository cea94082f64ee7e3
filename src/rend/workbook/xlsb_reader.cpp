// xlsb workbooks: BIFF12 records in zip parts (workbook, shared strings,
// styles, one part per sheet), found through the package relationships.
#include "workbook/xlsb_reader.h"

#include <algorithm>

#include "base/budget.h"
#include "formats/zip_reader.h"
#include "workbook/number_format.h"
#include "workbook/package_rels.h"
#include "workbook/xlsb_records.h"
#include "workbook/xlsb_sheet.h"

namespace tavlin::workbook {
namespace {

using formats::ZipArchive;
using xlsb::Cursor;
using xlsb::Record;
using xlsb::RecordReader;

AppError damaged(const std::string& what) { return AppError("Damaged xlsb workbook: " + what); }

// Where one sheet's cells are. `member` stays empty when no internal relationship matches the
// sheet's id; the sheet is still listed, and read_sheet reports the gap.
struct SheetPart {
  std::string member;
  bool chart = false;
};

// open() has to succeed before sheets are read: it loads the shared strings, styles, sheet list
// and date flag that every later read_sheet call uses. Cell records are not touched until a sheet
// is asked for, so damage inside one sheet does not stop the workbook from opening.
class XlsbWorkbook final : public WorkbookReader {
 public:
  XlsbWorkbook(ZipArchive zip, std::string path) : zip_(std::move(zip)), path_(std::move(path)) {}

  Status open();
  const std::vector<std::string>& sheet_names() const override { return names_; }
  Result<SheetGrid> read_sheet(size_t index) override {
    if (index >= sheets_.size()) return AppError("No sheet at position " + std::to_string(index));
    if (sheets_[index].chart) return AppError("Sheet '" + names_[index] + "' is a chart and holds no cells");
    if (sheets_[index].member.empty()) return damaged("sheet '" + names_[index] + "' has no part");
    auto grid = read_cells(sheets_[index].member);
    if (!grid) return std::move(grid).error().context("Cannot read sheet '" + names_[index] + "'");
    return grid;
  }

 private:
  // Member names as stored; a package written with backslashes or another
  // letter case still finds its parts.
  const formats::ZipMember* member(const std::string& name) const;
  Result<std::string> read_member(const std::string& name) const;
  template <class F>
  Status each_record(const std::string& part, F&& f) const;
  Status read_workbook(const std::string& part, const std::vector<Relationship>& rels);
  Status read_strings(const std::string& part);
  Status read_styles(const std::string& part);
  Result<SheetGrid> read_cells(const std::string& part);

  ZipArchive zip_;
  // names_ and sheets_ run in parallel: position i in both is the same sheet, so entries must be
  // added to both together.
  std::vector<std::string> names_;
  std::vector<SheetPart> sheets_;
  // A cell record refers to a shared string by its position here, so items must keep file order,
  // with none dropped or merged.
  std::vector<Cell> sst_;
  NumberFormats formats_;
  bool date1904_ = false;
  std::string path_;  // the file, when the workbook is one
};

// Backslashes are turned round on the stored side only, and just ASCII letters are folded. A
// stored "XL\Workbook.bin" matches a wanted "xl/workbook.bin"; names of different length never
// match.
bool same_member_name(std::string_view stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    char a = stored[i] == '\\' ? '/' : stored[i];
    char b = wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// An exact match wins over a loose one; among loose matches the first in archive order is taken.
// The pointer refers to an entry held by zip_, or is null when nothing matches.
const formats::ZipMember* XlsbWorkbook::member(const std::string& name) const {
  if (const auto* m = zip_.find(name)) return m;
  for (const auto& m : zip_.members())
    if (same_member_name(m.name, name)) return &m;
  return nullptr;
}

Result<std::string> XlsbWorkbook::read_member(const std::string& name) const {
  const auto* m = member(name);
  if (!m) return damaged("missing part " + name);
  // The stored spelling goes to the zip reader, since `name` may have matched only loosely.
  return zip_.read(m->name, budget::max_bytes());
}

Status XlsbWorkbook::open() {
  // The workbook part: the package's officeDocument relationship.
  std::string workbook_part = "xl/workbook.bin";
  // A package without this part keeps the default path above, but one that is present and
  // unreadable is an error. If several relationships qualify, the last one decides.
  if (member("_rels/.rels")) {
    auto xml = read_member("_rels/.rels");
    TAVLIN_RETURN_IF_ERROR(xml);
    auto rels = parse_relationships(*xml, "");
    TAVLIN_RETURN_IF_ERROR(rels);
    for (const auto& r : *rels)
      if (rel_type_is(r, "officeDocument") && !r.external) workbook_part = r.target;
  }
  if (!member(workbook_part)) return AppError("Not an xlsb workbook: no workbook part");
  std::vector<Relationship> rels;
  if (std::string rels_name = rels_part_name(workbook_part); member(rels_name)) {
    auto xml = read_member(rels_name);
    TAVLIN_RETURN_IF_ERROR(xml);
    auto parsed = parse_relationships(*xml, workbook_part);
    TAVLIN_RETURN_IF_ERROR(parsed);
    rels = std::move(*parsed);
  }
  for (const auto& r : rels) {
    // Shared strings and styles are optional: a relationship to an absent part is passed over. A
    // cell that then names a shared string fails when its sheet is read.
    if (r.external || !member(r.target)) continue;
    if (rel_type_is(r, "sharedStrings")) {
      auto st = read_strings(r.target);
      if (!st) return st;
    } else if (rel_type_is(r, "styles")) {
      auto st = read_styles(r.target);
      if (!st) return st;
    }
  }
  return read_workbook(workbook_part, rels);
}

// Reads a whole part and hands each record to `f` (which returns a Status).
template <class F>
Status XlsbWorkbook::each_record(const std::string& part, F&& f) const {
  // `bytes` owns the data that each record points into, so `f` must copy whatever it keeps beyond
  // the call.
  auto bytes = read_member(part);
  TAVLIN_RETURN_IF_ERROR(bytes);
  RecordReader rd(*bytes);
  Record r;
  for (;;) {
    auto more = rd.next(r);
    TAVLIN_RETURN_IF_ERROR(more);
    if (!*more) return ok_status();
    Status st = f(r, bytes->size());
    if (!st) return st;
  }
}

// Sheet list (BrtBundleSh: state, tab id, relationship id, name) and the
// 1904 flag (BrtWbProp).
Status XlsbWorkbook::read_workbook(const std::string& part, const std::vector<Relationship>& rels) {
  std::string rel_id, name;
  return each_record(part, [&](const Record& r, size_t) -> Status {
    Cursor c(r);
    if (r.type == xlsb::kWbProp) {
      uint32_t flags = 0;
      // Bit 0 is the 1904 flag. A record too short to hold the flags leaves the setting unchanged.
      if (c.u32(flags)) date1904_ = flags & 1;
    } else if (r.type == xlsb::kBundleSh) {
      uint32_t state = 0, tab = 0, count = 0;
      if (!c.u32(state) || !c.u32(tab)) return damaged("sheet entry is truncated");
      // strRelID may be null: a count of 0xFFFFFFFF and no characters.
      Cursor peek = c;
      // The count is read through a copy, so `c` still stands before it when the id is a real
      // string and wide_string can read the count itself. For a null id only the four count bytes
      // are skipped.
      if (peek.u32(count) && count == 0xFFFFFFFF) {
        c.skip(4);
        // rel_id is reused from record to record; without the clear, a sheet with a null id would
        // be tied to the previous sheet's part.
        rel_id.clear();
      } else if (!c.wide_string(rel_id)) {
        return damaged("sheet entry is truncated");
      }
      if (!c.wide_string(name)) return damaged("sheet entry is truncated");
      SheetPart s;
      for (const auto& rel : rels) {
        if (rel.id == rel_id && !rel.external) {
          s.member = rel.target;
          s.chart = rel_type_is(rel, "chartsheet");
        }
      }
      // Added even when no relationship matched, so later sheets keep their positions.
      names_.push_back(name);
      sheets_.push_back(std::move(s));
    }
    return ok_status();
  });
}

// BrtSSTItem: a flags byte, then the text (rich runs and phonetic data follow
// and are not needed).
Status XlsbWorkbook::read_strings(const std::string& part) {
  std::string s;
  return each_record(part, [&](const Record& r, size_t part_size) -> Status {
    Cursor c(r);
    if (r.type == xlsb::kBeginSst) {
      // The reservation is only a hint: a count of 4 billion in a 900-byte part reserves room for
      // 100 cells, and the vector still grows if needed.
      uint32_t total = 0, unique = 0;
      // Every item takes at least 9 bytes, which caps a forged count.
      if (c.u32(total) && c.u32(unique)) sst_.reserve(std::min<size_t>(unique, part_size / 9));
    } else if (r.type == xlsb::kSstItem) {
      uint8_t flags = 0;
      if (!c.u8(flags) || !c.wide_string(s)) return damaged("shared string is truncated");
      sst_.push_back(Cell::string(s));
    }
    return ok_status();
  });
}

// Number formats (BrtFmt) and the cell formats (BrtXF inside the cellXfs list).
Status XlsbWorkbook::read_styles(const std::string& part) {
  std::string code;
  // XF records also occur outside the cellXfs list. A cell's style number counts only those inside
  // it, so adding the others would shift every lookup.
  bool in_cell_xfs = false;
  Status st = each_record(part, [&](const Record& r, size_t) -> Status {
    Cursor c(r);
    if (r.type == xlsb::kFmt) {
      uint16_t id = 0;
      // A format record that is cut short is skipped rather than failing the workbook.
      if (c.u16(id) && c.wide_string(code)) formats_.add_code(id, code);
    } else if (r.type == xlsb::kBeginCellXfs) {
      in_cell_xfs = true;
    } else if (r.type == xlsb::kEndCellXfs) {
      in_cell_xfs = false;
    } else if (r.type == xlsb::kXf && in_cell_xfs) {
      uint16_t parent = 0, fmt = 0;
      if (c.u16(parent) && c.u16(fmt)) formats_.add_style(fmt);
    }
    return ok_status();
  });
  // Runs after the whole walk, when both the codes and the styles that refer to them have been
  // collected.
  formats_.resolve();
  return st;
}

// read_xlsb_sheet looks the part up by exact name, so the loose match is settled here and the
// stored name passed on. The context only borrows the strings and formats, which stay owned by
// this object.
Result<SheetGrid> XlsbWorkbook::read_cells(const std::string& part) {
  const auto* m = member(part);
  if (!m) return damaged("missing part " + part);
  XlsbSheetContext ctx{&sst_, &formats_, date1904_, path_};
  return read_xlsb_sheet(zip_, m->name, ctx);
}

// Both entry points end here. A failed archive open is returned before `*zip` is touched, and a
// workbook whose open() fails is destroyed rather than handed out.
Result<std::unique_ptr<WorkbookReader>> finish_open(Result<ZipArchive> zip, std::string path = {}) {
  TAVLIN_RETURN_IF_ERROR(zip);
  auto wb = std::make_unique<XlsbWorkbook>(std::move(*zip), std::move(path));
  auto st = wb->open();
  TAVLIN_RETURN_IF_ERROR(st);
  return std::unique_ptr<WorkbookReader>(std::move(wb));
}

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xlsb_bytes(std::string bytes) {
  return finish_open(ZipArchive::open_memory(std::move(bytes)));
}

// The path is kept as well as the archive because the sheet reader's fast inflater reads the file
// directly; a workbook in memory leaves it empty.
Result<std::unique_ptr<WorkbookReader>> open_xlsb(const std::string& path) {
  return finish_open(ZipArchive::open(path), path);
}

}  // namespace tavlin::workbook
