#pragma once
// The sheet names of a workbook, for the reply to a loaded data file.
#include <string>
#include <vector>

namespace tavlin::processor {

// Sheet names in workbook order; empty when the file is no workbook the
// spreadsheet reader can open (a text file, another extension, a read failure).
std::vector<std::string> list_sheet_names(const std::string& path);

}  // namespace tavlin::processor
