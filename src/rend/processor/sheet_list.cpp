#include "processor/sheet_list.h"

#include <memory>
#include <string_view>

#include "workbook/workbook.h"

namespace tavlin::processor {
namespace {

// The lower-cased text after the last dot of the file name; a name without a
// dot, or whose only dot leads, has none.
std::string lower_extension(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace

std::vector<std::string> list_sheet_names(const std::string& path) {
  const std::string ext = lower_extension(path);
  Result<std::unique_ptr<workbook::WorkbookReader>> reader =
      ext == "xlsx" || ext == "xlsm" ? workbook::open_xlsx(path)
      : ext == "xls"                 ? workbook::open_xls(path)
      : ext == "xlsb"                ? workbook::open_xlsb(path)
                                     : Result<std::unique_ptr<workbook::WorkbookReader>>(AppError("not a workbook"));
  if (!reader) return {};
  return (*reader)->sheet_names();
}

}  // namespace tavlin::processor
