#include "loader/load.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/big_alloc.h"
#include "base/budget.h"
#include "base/parallel.h"
#include "base/text.h"
#include "encoding/text_file.h"
#include "loader/delimited.h"
#include "workbook/workbook.h"

namespace tavlin::table {
namespace {

std::string lower_case(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &err), ucasemap_close);
  if (U_FAILURE(err)) return std::string(s);
  std::string out(s.size() * 3 + 4, '\0');
  int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                                   static_cast<int32_t>(s.size()), &err);
  if (U_FAILURE(err)) return std::string(s);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The extension of the path's file name as written: after the last dot, when
// that dot is not the name's first character.
std::string_view raw_extension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  return name.substr(dot + 1);
}

FileKind kind_of_extension(std::string_view ext) {
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb") return FileKind::Workbook;
  if (ext == "csv") return FileKind::CommaText;
  if (ext == "tsv" || ext == "txt") return FileKind::TabText;
  return FileKind::Unsupported;
}

using Opener = Result<std::unique_ptr<workbook::WorkbookReader>> (*)(const std::string&);

// Opens a workbook with the reader its extension names; an extension in
// another letter case tries each format in turn.
Result<std::unique_ptr<workbook::WorkbookReader>> open_workbook(const std::string& path) {
  std::string_view ext = raw_extension(path);
  if (ext == "xls") return workbook::open_xls(path);
  if (ext == "xlsx" || ext == "xlsm") return workbook::open_xlsx(path);
  if (ext == "xlsb") return workbook::open_xlsb(path);
  AppError last("Cannot detect file format");
  for (Opener open : {workbook::open_xls, workbook::open_xlsx, workbook::open_xlsb}) {
    auto r = open(path);
    if (r.ok()) return r;
    last = std::move(r).error();
  }
  return last;
}

// The grid's rows after the first, by column. Tasks take blocks of columns
// and pass over the rows that reach into their block, taking each row's cells
// there: a column without cells costs nothing, one stores up to its last
// cell, and a block costs the rows that reach it (a far cell in one row does
// not make every row pass by). The cells are moved out (each task touches
// only its own).
std::vector<Column> grid_columns(workbook::SheetGrid& g) {
  constexpr size_t kBlock = 16;
  size_t width = 0;
  for (size_t i = 1; i < g.rows.size(); ++i) width = std::max(width, g.rows[i].stored());
  const size_t blocks = (width + kBlock - 1) / kBlock;
  auto reach = [&](size_t i) { return (g.rows[i].stored() + kBlock - 1) / kBlock; };  // blocks row i reaches
  // For each block, the rows reaching it in order, block after block: block b
  // holds reaching[start[b], start[b + 1]).
  CountedVector<size_t> with_reach(blocks + 1, 0);
  for (size_t i = 1; i < g.rows.size(); ++i) ++with_reach[reach(i)];
  CountedVector<size_t> start(blocks + 1, 0);
  size_t rows_reaching = 0;  // rows reaching block b, from the last block down
  for (size_t b = blocks; b-- > 0;) {
    rows_reaching += with_reach[b + 1];
    with_reach[b + 1] = rows_reaching;
  }
  for (size_t b = 0; b < blocks; ++b) start[b + 1] = start[b] + with_reach[b + 1];
  CountedVector<uint32_t> reaching(start[blocks]);
  {
    CountedVector<size_t> at(start.begin(), start.end() - 1);
    for (size_t i = 1; i < g.rows.size(); ++i)
      for (size_t b = 0, n = reach(i); b < n; ++b) reaching[at[b]++] = static_cast<uint32_t>(i);
  }
  std::vector<Column> out(width);
  parallel_for(blocks, [&](size_t block) {
    const size_t from = block * kBlock, to = std::min(width, from + kBlock);
    std::vector<ColumnBuilder> b(to - from);
    for (size_t k = start[block]; k < start[block + 1]; ++k) {
      const size_t i = reaching[k];
      std::span<Cell> cells = g.rows[i].stored_cells();
      for (size_t j = from; j < to && j < cells.size(); ++j) {
        if (cells[j].is_null()) continue;
        ColumnBuilder& col = b[j - from];
        if (col.size() < i - 1) col.push_nulls(i - 1 - col.size());
        col.push(std::move(cells[j]));
      }
    }
    for (size_t j = from; j < to; ++j) out[j] = b[j - from].finish();
  });
  return out;
}

Result<Table> load_workbook(const std::string& path, const std::optional<std::string>& sheet_name) {
  auto opened = open_workbook(path);
  if (!opened) return std::move(opened).error().context("Cannot open Excel file: " + path);
  workbook::WorkbookReader& reader = **opened;
  const auto& sheets = reader.sheet_names();

  Result<workbook::SheetGrid> grid = AppError("No sheets in workbook");
  if (sheet_name && !sheet_name->empty()) {
    size_t index = sheets.size();
    for (size_t i = 0; i < sheets.size() && index == sheets.size(); ++i)
      if (sheets[i] == *sheet_name) index = i;
    grid = index < sheets.size() ? reader.read_sheet(index) : Result<workbook::SheetGrid>(AppError("No such sheet"));
    if (!grid) return std::move(grid).error().context("Sheet not found: " + *sheet_name);
  } else {
    if (sheets.empty()) return AppError("No sheets in workbook");
    grid = reader.read_sheet(0);
    TAVLIN_RETURN_IF_ERROR(grid);
  }

  Table t;
  workbook::SheetGrid& g = *grid;
  if (g.width == 0 || g.rows.empty()) return t;
  std::vector<std::string> names;
  names.reserve(g.width);
  for (size_t j = 0; j < g.width; ++j) {
    std::string name = excel_cell_str(g.rows[0][j]);
    if (text::trim(name).empty()) name = "Column" + std::to_string(j + 1);
    names.push_back(std::move(name));
  }
  t = Table(deduplicate_names(names), g.rows.size() - 1);
  t.data = grid_columns(g);
  return t;
}

// Records that end in `s` (at a line break outside quotes), counted as if the
// text before `s` left quotes open (`open`) or closed. An empty line is no
// record: the reader skips it.
uint64_t records_ending_in(std::string_view s, bool open) {
  uint64_t n = 0;
  bool quoted = open, text = open;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted || (c != '\n' && c != '\r')) {
      if (c == '"') quoted = !quoted;
      text = true;
      continue;
    }
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    n += text;
    text = false;
  }
  return n;
}

}  // namespace

bool text_cannot_fit(const encoding::TextFile& file, char delimiter) {
  constexpr uint64_t kSlices = 4, kSliceBytes = 256 << 10;
  const uint64_t size = file.size();
  if (size <= kSliceBytes) return false;  // read it: the reader's own checks are exact
  // The fewest fields of the first slice's whole records: rows that short
  // may fill the file.
  std::string buf;
  if (!file.read_range(0, kSliceBytes, buf)) return false;
  uint64_t width = UINT64_MAX, fields = 1;
  bool quoted = false, text = false;
  for (char c : buf) {
    if (c == '"') quoted = !quoted;
    if (quoted) {
      text = true;
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (text) width = std::min(width, fields);  // an empty line is no record
      fields = 1;
      text = false;
      continue;
    }
    text = true;
    if (c == delimiter) ++fields;
  }
  if (width == UINT64_MAX) return false;
  // The fewest records among slices spread over the file. A slice after the
  // first may start inside quotes: of the two ways to count it, the one with
  // more records is taken (line breaks inside quotes are the rarer ones).
  uint64_t fewest = UINT64_MAX;
  for (uint64_t k = 0; k < kSlices; ++k) {
    const uint64_t from = std::min(size - kSliceBytes, size / kSlices * k);
    if (k > 0 && !file.read_range(from, from + kSliceBytes, buf)) return false;
    const uint64_t records = k == 0 ? records_ending_in(buf, false)
                                    : std::max(records_ending_in(buf, false), records_ending_in(buf, true));
    fewest = std::min(fewest, records);
  }
  // Half that density over the whole file, less the header, each row's
  // fields at least a 4-byte code (a column of repeats, no texts): a file
  // refused here is surely too large. Anything less is read, and the memory
  // count stops what does not fit.
  constexpr uint64_t kCodeBytes = 4;
  const uint64_t rows = size / kSliceBytes * fewest / 2;
  uint64_t bytes = 0;
  if (rows <= 1) return false;
  if (__builtin_mul_overflow(rows - 1, width, &bytes) || __builtin_mul_overflow(bytes, kCodeBytes, &bytes)) return true;
  // Against the whole budget: a file refused for the memory already held
  // would be blamed for it. Read, it is stopped by the count as out of memory.
  return bytes > budget::max_bytes();
}

std::string file_extension(std::string_view path) {
  std::string_view ext = raw_extension(path);
  if (!text::is_valid_utf8(ext)) return std::string();
  return lower_case(ext);
}

FileKind file_kind(std::string_view path) { return kind_of_extension(file_extension(path)); }

std::vector<std::string> list_sheet_names(const std::string& path) {
  if (file_kind(path) != FileKind::Workbook) return {};
  auto reader = open_workbook(path);
  if (!reader) return {};
  return (*reader)->sheet_names();
}

Cell excel_cell_value(const Cell& reader_cell) { return reader_cell; }

std::string excel_cell_str(const Cell& reader_cell) { return cell_as_str(reader_cell); }

Result<Table> load_csv(const std::string& path, char delimiter) {
  auto file = encoding::TextFile::open(path);
  TAVLIN_RETURN_IF_ERROR(file);
  if (text_cannot_fit(*file, delimiter)) return AppError("File is too large to load");
  if (auto t = delimited_file_table(*file, delimiter)) return std::move(*t);
  auto text = file->decode_all();
  TAVLIN_RETURN_IF_ERROR(text);
  return delimited_table(std::move(*text), delimiter);
}

Result<Table> load_table_sheet(const std::string& path, const std::optional<std::string>& sheet_name) {
  const std::string ext = file_extension(path);
  switch (kind_of_extension(ext)) {
    case FileKind::Workbook:
      return load_workbook(path, sheet_name);
    case FileKind::CommaText:
      return load_csv(path, ',');
    case FileKind::TabText:
      return load_csv(path, '\t');
    case FileKind::Unsupported:
      break;
  }
  return AppError("Unsupported file type: ." + ext);
}

}  // namespace tavlin::table
