/*
 * Lists a workbook's sheets by opening it with the workbook reader, and answers with an empty list
 * instead of an error.
 */
#include "processor/sheet_list.h"

#include "loader/load.h"

namespace tavlin::processor {

std::vector<std::string> list_sheet_names(const std::string& path) {
  const std::string ext = table::file_extension(path);
  if (ext != "xls" && ext != "xlsx" && ext != "xlsm" && ext != "xlsb") return {};
  auto reader = table::open_workbook(path);
  if (!reader) return {};
  return (*reader)->sheet_names();
}

}  // namespace tavlin::processor
