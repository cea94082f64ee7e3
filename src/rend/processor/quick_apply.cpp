// quick_filter_apply_save: a saved filter or group set replayed on a data file
// reloaded from disk, and the result saved beside it under a free name.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file_io/save_table.h"
#include "file_io/set_files.h"
#include "filters/apply.h"
#include "filters/filter_set.h"
#include "loader/load.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "processor/save_view.h"
#include "tvl/project_file.h"

namespace tavlin::processor {

namespace {

constexpr std::string_view kAppVersion = "0.1.0";
// The page's words when its own replay of a set passes over such a recipe.
constexpr std::string_view kRecipeSkipped = "New column skipped, its condition deletes rows";

// Each recipe goes through the adding_new_column_one request; recipes that
// request would refuse, and recipes without a source column, are skipped.
// So is a recipe whose condition deletes rows: it would make no column and
// leave fewer rows. Returns the columns of those, for the reply to name.
std::vector<std::string> replay_recipes(Processor& p, const JsonValue& recipes) {
  std::vector<std::string> deleting;
  if (!recipes.is_array()) return deleting;
  for (const JsonValue& recipe : recipes) {
    auto column = text_member(recipe, "column");
    if (!column) continue;
    JsonValue request = JsonValue::object();
    request["adding_new_column_one"] = *column;
    auto value = text_member(recipe, "value");
    if (value && !value->empty() && *value != "None") {
      request["new_column_value"] = *value;
    } else {
      if (!has_member(recipe, "filter_terms")) continue;
      const JsonValue& terms = member(recipe, "filter_terms");
      const std::string from = text_member(terms, "from_col").value_or("");
      if (from.empty()) continue;
      if (from != "from_columns" && filters::is_row_deletion(text_member(terms, "filter_name").value_or(""))) {
        deleting.push_back(*column);
        continue;
      }
      request["filter_terms"] = terms;
    }
    handle_add_new_column(p, request);
  }
  return deleting;
}

// A project's table (its stored settings are not used), or the sheet the set
// names from a workbook or text file.
Result<Table> reload_master(const std::string& master, const JsonValue& set) {
  if (paths::extension_lower(master) == "tvl") {
    auto project = open_project(master);
    TAVLIN_RETURN_IF_ERROR(project);
    return std::move(project.value().table);
  }
  auto sheet = text_member(set, "sheet_name");
  if (sheet && sheet->empty()) sheet.reset();
  return table::load_table_sheet(master, sheet);
}

bool takes_query_path(const JsonValue& set) {
  for (std::string_view key : {"group_by", "result_cols", "conditions", "having", "order_by", "pivot_columns"})
    if (has_member(set, key)) return true;
  return false;
}

}  // namespace

JsonValue handle_quick_filter(Processor& p, const JsonValue& request) {
  auto set_path = text_member(request, "quick_filter_apply_save");
  if (!set_path) return err500("quick_filter_apply_save must be a string");
  const std::optional<std::string> new_name = text_member(request, "new_file_name");
  auto master = text_member(request, "saving_folder");
  if (!master) return err500("saving_folder must be a string");

  // A set that cannot be read is a failure here, not an empty set: replaying
  // nothing would save an unfiltered copy and report success.
  auto read = file_io::read_set_file(*set_path);
  if (!read) return err500("Cannot read the saved set: " + read.error().message());
  const JsonValue set = std::move(read).value();

  Result<Table> loaded = reload_master(*master, set);
  if (!loaded) return err500(loaded.error().message());
  p.df = DfState::from_loaded_table(std::move(loaded).value());
  p.df->set_header_row(uint_member(set, "header_row").value_or(0));
  const std::vector<std::string> skipped = replay_recipes(p, member(set, "new_cols"));

  DfState& df = *p.df;
  if (takes_query_path(set)) {
    // The query builder's own request, on the set: it starts from base.
    JsonValue reply = handle_apply_sql_builder(p, set);
    if (reply["status"] != "ok") return reply;
    df.grouped.reset();
  } else {
    std::vector<std::string> sel = string_elements(member(set, "sel_cols"));
    // As when the page replays the set: the rest of the selection is used.
    std::erase_if(sel, [&](const std::string& name) { return std::ranges::find(skipped, name) != skipped.end(); });
    for (const std::string& name : sel)
      if (!df.base->col_idx(name)) return err500("Columns does not match!");
    if (sel.empty()) {
      df.filtered = df.base;
      df.view = df.base;
    } else {
      df.apply_sel_cols(std::move(sel));
    }
    const JsonValue& entries = member(set, "filter_sets");
    if (std::optional<Table> filtered = apply_filters_to_table(*df.view, entries)) df.view = std::move(*filtered);
  }

  std::string out = paths::rename_if_exists(build_save_path(*master, new_name));
  Result<std::string> saved =
      paths::extension_lower(out) == "tvl"
          ? tvl::save_tvl(out, df.view, JsonValue::object(), JsonValue{{"original_file", paths::path_text(*master)}},
                          kAppVersion)
          : table::save_table(df.view, out);
  if (!saved) return err500(saved.error().message());
  JsonValue reply = file_saved_reply(saved.value());
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& name : skipped) names += (names.empty() ? "" : ", ") + name;
    reply["message"] = std::string(kRecipeSkipped) + ": " + names;
  }
  return reply;
}

}  // namespace tavlin::processor
