#pragma once
// Saving a table to a new file whose kind follows the path's extension, in any
// letter case: xlsx and xlsm as a one-sheet workbook, csv as comma-separated
// text, tsv and txt as tab-separated text.
//
// Nothing existing is ever replaced: the file is written aside and named at
// the end (file_io::OutputFile); when something took the name meanwhile, the
// next free numbered name is used. The result is the path actually written.
// A failed save leaves no file behind. The table is never changed.
#include <string>

#include "base/app_error.h"
#include "table/table.h"

namespace tavlin::table {

// Failures: "Unsupported file type for saving: ." + the lower-cased extension;
// "Cannot create file: " + path (the system's error as cause), also when the
// written file cannot be given its name (too long, a NUL byte); the workbook
// limits of file_io::check_xlsx_limits (checked before any file exists); the
// system's error text when writing fails.
Result<std::string> save_table(const Table& table, const std::string& path);

// The workbook branch; `macro_enabled` marks an .xlsm workbook as such.
Result<std::string> save_xlsx(const Table& table, const std::string& path, bool macro_enabled);

}  // namespace tavlin::table
