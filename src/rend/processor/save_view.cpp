// save_current_file: the view, or the table the Filtered or Grouped view shows, written
// beside the master file under a free name.
#include "processor/save_view.h"

#include "file_io/save_table.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "processor/shown_table.h"

namespace tavlin::processor {

namespace {

bool kept_extension(std::string_view ext) {
  return ext == "xlsx" || ext == "txt" || ext == "tsv" || ext == "csv" || ext == "tvl";
}

}  // namespace

std::string build_save_path(const std::string& master, const std::optional<std::string>& name) {
  auto parent = paths::parent(master);
  std::string folder = parent ? *parent : ".";
  std::string ext(paths::extension(master).value_or(""));
  if (ext == "tvl") ext = "csv";
  if (name && !name->empty()) {
    auto name_ext = paths::extension(*name);
    if (name_ext && kept_extension(*name_ext)) return paths::join(folder, *paths::file_name(*name));
    return paths::join(folder, *name + "." + ext);
  }
  std::string stem(paths::file_stem(master).value_or("file"));
  return paths::join(folder, stem + "_flt." + ext);
}

JsonValue file_saved_reply(const std::string& path) {
  JsonValue reply = ok_reply();
  reply["message"] = "File saved";
  reply["saved_path"] = paths::path_text(path);
  return reply;
}

JsonValue handle_save_file(Processor& p, const JsonValue& request) {
  auto master = text_member(request, "save_current_file");
  if (!master) return err500("save_current_file must be a string");

  const DfState& df = *p.df;
  const JsonValue& which = member(request, "preview_view");
  // A named view is written as the page shows it, never another table in its
  // place: a grouping that is gone is refused rather than saved as the view.
  SharedTable table = df.view;
  if (which == "filtered") {
    table = table_of_view(df, PageView::Filtered);
  } else if (which == "grouped") {
    table = table_of_view(df, PageView::Grouped);
    if (!table) return err500("No grouped result to save");
  }

  std::string path = paths::rename_if_exists(build_save_path(*master, text_member(request, "new_file_name")));

  auto saved = table::save_table(*table, path);
  if (!saved) return err500(saved.error().message());
  return file_saved_reply(saved.value());
}

}  // namespace tavlin::processor
