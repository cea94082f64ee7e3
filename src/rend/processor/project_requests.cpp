// Project requests: save_tvl stores the loaded table with the page's settings,
// open_tvl makes a project's table the loaded file.
#include "base/budget.h"
#include "base/text.h"
#include "paths/output_names.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "tvl/project_file.h"

namespace tavlin::processor {

namespace {
constexpr std::string_view kAppVersion = "0.1.0";
}

JsonValue handle_save_tvl(Processor& p, const JsonValue& request) {
  std::optional<std::string> target = text_member(request, "save_tvl");
  if (!target) return err500("save_tvl must be a string path");
  if (!p.df) return err500(kNoMasterFile);
  const JsonValue& settings = member(request, "settings");
  const JsonValue& source = member(request, "source_info");
  std::string path = paths::rename_if_exists(*target);
  // Without a header row the base table (added columns, conversions) is
  // stored; with one, the file as it was loaded, so the page can replay it.
  const Table& table = p.df->header_row == 0 ? *p.df->base : *p.df->orig;
  Result<std::string> saved = tvl::save_tvl(path, table, settings, source, kAppVersion);
  if (!saved) return err500(saved.error().message());
  JsonValue reply = ok_reply();
  reply["message"] = "Project saved";
  reply["saved_path"] = text::is_valid_utf8(saved.value()) ? saved.value() : std::string();
  return reply;
}

Result<tvl::Project> open_project(const std::string& path) {
  const budget::Refusal before = budget::last_refusal();
  const int64_t held = budget::counted_bytes();
  Result<tvl::Project> opened = tvl::open_tvl(path);
  if (!opened && opened.error().message().starts_with("Project too large") &&
      budget::refused_for_held_memory(before, held))
    return AppError("Out of memory");
  return opened;
}

JsonValue handle_open_tvl(Processor& p, const JsonValue& request) {
  std::optional<std::string> path = text_member(request, "open_tvl");
  if (!path) return err500("open_tvl must be a string path");
  Result<tvl::Project> opened = open_project(*path);
  if (!opened) return err500(opened.error().message());
  // The new state is built beside the loaded one and replaces it whole.
  tvl::Project& project = opened.value();
  std::optional<DfState> state = DfState::from_loaded_table(std::move(project.table));
  JsonValue reply = ok_reply();
  reply["columns"] = state->base->columns;
  add_stats_and_preview(reply, state->view);
  reply["sheet_names"] = JsonValue::array();
  reply["active_sheet"] = "";
  reply["settings"] = std::move(project.settings);
  p.df = std::move(state).value();
  return reply;
}

}  // namespace tavlin::processor
