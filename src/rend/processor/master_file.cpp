// Loading a data file: the new state and the sheet list of a workbook.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loader/load.h"
#include "processor/envelope.h"
#include "processor/file_actions.h"
#include "processor/processor.h"

namespace tavlin::processor {

// Loads the requested file, or one named sheet of it, and builds the whole new state and the reply
// before it touches p.df. A path that is no string or a failed load returns earlier, so the file
// loaded before stays in place.
JsonValue handle_master_file(Processor& p, const JsonValue& request) {
  const JsonValue& path_value = member(request, "master_file");
  if (!path_value.is_string()) return err500("master_file must be a string");
  const std::string path = path_value.get<std::string>();
  const std::optional<std::string> sheet = text_member(request, "sheet_name");

  Result<Table> loaded = table::load_table_sheet(path, sheet);
  if (!loaded) return err500(loaded.error().message());
  std::optional<DfState> state = DfState::from_loaded_table(std::move(loaded).value());

  std::vector<std::string> sheets = table::list_sheet_names(path);
  // Taken before sheets is moved into the reply. An empty sheet list gives an empty name.
  std::string active = sheet ? *sheet : sheets.empty() ? std::string() : sheets.front();

  JsonValue reply = ok_reply();
  reply["columns"] = state->view->columns;
  add_stats_and_preview(reply, state->view);
  reply["sheet_names"] = std::move(sheets);
  reply["active_sheet"] = std::move(active);
  // Comes last because the reply still reads the columns and the view through state.
  p.df = std::move(state).value();
  return reply;
}

}  // namespace tavlin::processor
