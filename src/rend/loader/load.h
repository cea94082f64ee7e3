#pragma once
// Loading a data file into a Table: one sheet of a workbook (xls, xlsx, xlsm,
// xlsb) or a delimited text file (csv with commas, tsv and txt with tabs), and
// the sheet list of a workbook.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "encoding/text_file.h"
#include "table/table.h"

namespace tavlin::table {

// Loads the file by its extension. `sheet_name` picks a workbook sheet (empty
// or absent: the first sheet); text files ignore it. Errors: "Unsupported file
// type: .<ext>", "Cannot open Excel file: <path>", "Sheet not found: <name>",
// "No sheets in workbook", the reader's or the file system's error text.
Result<Table> load_table_sheet(const std::string& path, const std::optional<std::string>& sheet_name);

// What kind of file a path names, by the lower-cased extension of its file name.
enum class FileKind { Workbook, CommaText, TabText, Unsupported };
FileKind file_kind(std::string_view path);

// Sheet names in workbook order; empty when the file is no workbook the
// spreadsheet reader can open (a text file, another extension, a read failure).
std::vector<std::string> list_sheet_names(const std::string& path);

// Whether a text file surely makes a table too large for the whole memory
// budget: a lower bound on its rows, from samples spread over
// the file, times the fewest fields a record has, at the least a cell can
// cost. A file that may fit is read, and the memory count stops it exactly.
bool text_cannot_fit(const encoding::TextFile& file, char delimiter);

// The text branch: refuses a file that cannot fit before reading it, decodes the file, reads delimited records (first record
// gives the names), pads every row to the full width and turns numeric
// columns into numbers.
Result<Table> load_csv(const std::string& path, char delimiter);

// Unique names: the first occurrence keeps its name, the k-th repeat becomes
// name_k; a generated name that is already taken (by any given name or an
// earlier generated one) counts on: a, a, a_1 give a, a_2, a_1.
std::vector<std::string> deduplicate_names(const std::vector<std::string>& names);

// A workbook cell as a table cell and as name text. The readers already give
// table cells (date-time cells as their date text, errors as null), so the
// value is the cell itself and the text is its cell text.
Cell excel_cell_value(const Cell& reader_cell);
std::string excel_cell_str(const Cell& reader_cell);

// The lower-cased extension of a path's file name, "" when it has none (or it
// is not valid UTF-8).
std::string file_extension(std::string_view path);

}  // namespace tavlin::table
