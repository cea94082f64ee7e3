// xlsx/xlsm workbooks: the package relationships lead to the workbook part,
// its sheets, shared strings and styles. Shared strings and number formats are
// read when the workbook opens; each sheet streams when it is read.
#include <algorithm>

#include "base/budget.h"
#include "formats/xml_reader.h"
#include "formats/zip_reader.h"
#include "workbook/number_format.h"
#include "workbook/ooxml_text.h"
#include "workbook/package_rels.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_sheet.h"

namespace tavlin::workbook {
namespace {

using formats::find_attr;
using formats::XmlHandler;

constexpr uint64_t kMaxSmallPart = uint64_t{256} << 20;  // workbook, relationships, styles

// SpreadsheetML's own namespace (transitional or strict). Parts written
// without any namespace are read too; elements of other namespaces, such as
// the extension copies inside <extLst>, never count.
bool main_ns(std::string_view uri) {
  return uri.empty() || uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
         uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

bool parse_u32(std::string_view s, uint32_t& out) {
  uint64_t v = 0;
  if (s.empty() || s.size() > 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// Reads workbook.xml with namespaces resolved: the root <workbook>, its
// <workbookPr> and the <sheet> entries of its <sheets>.
class WorkbookHandler : public XmlHandler {
 public:
  struct Sheet {
    std::string name, rel_id;
  };
  std::vector<Sheet> sheets;
  bool date1904 = false;
  bool saw_workbook = false;

  void start(std::string_view name, const char** attrs) override {
    ++depth_;
    const bool main = main_ns(element_ns());
    if (depth_ == 1) {
      saw_workbook = main && name == "workbook";
      return;
    }
    if (!saw_workbook || !main) return;
    if (depth_ == 2 && name == "sheets") in_sheets_ = true;
    if (depth_ == 3 && name == "sheet" && in_sheets_) {
      const char* n = find_attr(attrs, "name");
      const char* id = find_attr(attrs, "id");
      sheets.push_back({n ? n : "", id ? id : ""});
    }
    if (depth_ == 2 && name == "workbookPr") {
      const char* d = find_attr(attrs, "date1904");
      date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    }
  }
  void end(std::string_view) override {
    if (depth_ == 2) in_sheets_ = false;
    --depth_;
  }

 private:
  int depth_ = 0;
  bool in_sheets_ = false;
};

// Reads styles.xml with namespaces resolved: the number formats of <numFmts>
// and the cell styles of <cellXfs>, both directly under <styleSheet>. Formats
// of differential styles (<dxfs>, for conditional formatting) are not cell
// formats and are left out.
class StylesHandler : public XmlHandler {
 public:
  explicit StylesHandler(NumberFormats& f) : formats_(f) {}
  void start(std::string_view name, const char** attrs) override {
    ++depth_;
    if (!main_ns(element_ns())) return;
    if (depth_ == 1) {
      in_style_sheet_ = name == "styleSheet";
    } else if (depth_ == 2 && in_style_sheet_) {
      in_num_fmts_ = name == "numFmts";
      in_cell_xfs_ = name == "cellXfs";
    } else if (depth_ == 3 && in_num_fmts_ && name == "numFmt") {
      const char* id = find_attr(attrs, "numFmtId");
      const char* code = find_attr(attrs, "formatCode");
      uint32_t v = 0;
      if (id && code && parse_u32(id, v)) formats_.add_code(v, code);
    } else if (depth_ == 3 && in_cell_xfs_ && name == "xf") {
      const char* id = find_attr(attrs, "numFmtId");
      uint32_t v = 0;
      formats_.add_style(id && parse_u32(id, v) ? v : 0);
    }
  }
  void end(std::string_view) override {
    if (depth_ == 2) in_num_fmts_ = in_cell_xfs_ = false;
    --depth_;
  }

 private:
  NumberFormats& formats_;
  int depth_ = 0;
  bool in_style_sheet_ = false, in_num_fmts_ = false, in_cell_xfs_ = false;
};

// Shared strings: the text of each <si>, rich runs joined, phonetic runs left out.
class SharedStringsHandler : public XmlHandler {
 public:
  std::vector<Cell> strings;
  void start(std::string_view name, const char**) override {
    if (name == "si") {
      in_si_ = true;
      text_.clear();
      phonetic_depth_ = 0;
    } else if (in_si_ && name == "rPh") {
      ++phonetic_depth_;
    } else if (in_si_ && name == "t" && phonetic_depth_ == 0) {
      in_t_ = true;
    }
  }
  void end(std::string_view name) override {
    if (name == "t") {
      in_t_ = false;
    } else if (name == "rPh") {
      phonetic_depth_ -= phonetic_depth_ > 0;
    } else if (name == "si" && in_si_) {
      in_si_ = false;
      // The list may double while it grows; the texts are counted once.
      bytes_ += 2 * sizeof(Cell) + (text_.size() > 15 ? text_.size() + 16 : 0);
      if (bytes_ > budget::max_bytes()) return fail(AppError("Too many shared strings to load"));
      strings.push_back(text_.find("_x") == std::string::npos ? Cell::string(text_)
                                                              : Cell::string(unescape_ooxml(text_)));
    }
  }
  void text(std::string_view s) override {
    if (in_t_) text_.append(s);
  }

 private:
  bool in_si_ = false, in_t_ = false;
  int phonetic_depth_ = 0;
  uint64_t bytes_ = 0;
  std::string text_;
};

class XlsxReader : public WorkbookReader {
 public:
  const std::vector<std::string>& sheet_names() const override { return names_; }

  Result<SheetGrid> read_sheet(size_t index) override {
    if (index >= parts_.size()) return AppError("No sheet at position " + std::to_string(index));
    if (parts_[index].empty()) return AppError("Sheet part missing for sheet " + names_[index]);
    XlsxSheetContext ctx{&shared_strings_, &formats_, date1904_, path_};
    return read_xlsx_sheet(zip_, parts_[index], ctx);
  }

  static Result<std::unique_ptr<WorkbookReader>> open(Result<formats::ZipArchive> zip, std::string path = {});

 private:
  explicit XlsxReader(formats::ZipArchive zip) : zip_(std::move(zip)) {}

  // The zip entry of a part: its name as is, or with Windows separators.
  std::string member_of(const std::string& part) const {
    if (zip_.find(part)) return part;
    std::string alt = part;
    std::replace(alt.begin(), alt.end(), '/', '\\');
    if (zip_.find(alt)) return alt;
    return std::string();
  }

  Status parse_part(const std::string& part, XmlHandler& handler, uint64_t max_bytes, bool namespaces = false) const {
    std::string member = member_of(part);
    if (member.empty()) return AppError("Missing part: " + part);
    return formats::parse_zip_member(zip_, member, handler, max_bytes, namespaces);
  }

  // The relationships of a part; none when it has no relationship part.
  Result<std::vector<Relationship>> rels_of(const std::string& part) const {
    std::string member = member_of(rels_part_name(part));
    if (member.empty()) return std::vector<Relationship>();
    auto xml = zip_.read(member, kMaxSmallPart);
    TAVLIN_RETURN_IF_ERROR(xml);
    return parse_relationships(*xml, part);
  }

  formats::ZipArchive zip_;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;  // member of each sheet ("" when missing)
  std::vector<Cell> shared_strings_;
  NumberFormats formats_;
  bool date1904_ = false;
  std::string path_;  // the file, when the workbook is one
};

Result<std::unique_ptr<WorkbookReader>> XlsxReader::open(Result<formats::ZipArchive> zip, std::string path) {
  TAVLIN_RETURN_IF_ERROR(zip);
  std::unique_ptr<XlsxReader> r(new XlsxReader(std::move(*zip)));
  r->path_ = std::move(path);

  // The workbook part, from the package relationships.
  auto root = r->rels_of("");
  TAVLIN_RETURN_IF_ERROR(root);
  std::string workbook_part;
  for (const auto& rel : *root)
    if (!rel.external && rel_type_is(rel, "officeDocument")) workbook_part = rel.target;
  if (workbook_part.empty()) workbook_part = "xl/workbook.xml";

  WorkbookHandler wb;
  auto st = r->parse_part(workbook_part, wb, kMaxSmallPart, true);
  TAVLIN_RETURN_IF_ERROR(st);
  if (!wb.saw_workbook) return AppError("Not a workbook: " + workbook_part);
  r->date1904_ = wb.date1904;

  auto rels = r->rels_of(workbook_part);
  TAVLIN_RETURN_IF_ERROR(rels);
  std::string styles_part, strings_part;
  for (const auto& rel : *rels) {
    if (rel.external) continue;
    if (rel_type_is(rel, "styles")) styles_part = rel.target;
    if (rel_type_is(rel, "sharedStrings")) strings_part = rel.target;
  }
  for (const auto& s : wb.sheets) {
    r->names_.push_back(s.name);
    auto it = std::find_if(rels->begin(), rels->end(), [&](const Relationship& x) { return x.id == s.rel_id; });
    r->parts_.push_back(it == rels->end() || it->external ? std::string() : r->member_of(it->target));
  }

  if (!styles_part.empty() && !r->member_of(styles_part).empty()) {
    StylesHandler sh(r->formats_);
    auto s2 = r->parse_part(styles_part, sh, kMaxSmallPart, true);
    if (!s2) return std::move(s2).error();
    r->formats_.resolve();
  }
  if (!strings_part.empty() && !r->member_of(strings_part).empty()) {
    SharedStringsHandler ssh;
    auto s3 = r->parse_part(strings_part, ssh, budget::max_bytes());
    if (!s3) return std::move(s3).error();
    r->shared_strings_ = std::move(ssh.strings);
  }
  return std::unique_ptr<WorkbookReader>(std::move(r));
}

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xlsx(const std::string& path) {
  return XlsxReader::open(formats::ZipArchive::open(path), path);
}

Result<std::unique_ptr<WorkbookReader>> open_xlsx_bytes(std::string bytes) {
  return XlsxReader::open(formats::ZipArchive::open_memory(std::move(bytes)));
}

}  // namespace tavlin::workbook
