// Resetting the state, changing the header row and selecting columns.
#include <string_view>
#include <unordered_set>
#include <utility>

#include "processor/envelope.h"
#include "processor/file_actions.h"
#include "processor/processor.h"

namespace tavlin::processor {

JsonValue handle_reset_master(Processor& p, const JsonValue&) {
  p.df.reset();
  JsonValue reply = ok_reply();
  reply["message"] = "Master file reset";
  return reply;
}

JsonValue handle_header_row(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  // A value that is not an unsigned integer counts as 0, which brings back orig's own header
  // instead of an error.
  df.set_header_row(uint_member(request, "header_row").value_or(0));
  JsonValue reply = ok_reply();
  reply["columns"] = df.view->columns;
  add_stats_and_preview(reply, df.view);
  return reply;
}

JsonValue handle_selected_columns(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const JsonValue& value = member(request, "selected_columns");
  if (!value.is_array()) return err500("selected_columns must be an array");
  // Entries that are not texts drop out before the name check, so ["a", 5] selects just "a".
  std::vector<std::string> selection = string_elements(value);
  // The views point into base's own column names, so base must stay unchanged while the set is in
  // use.
  const std::unordered_set<std::string_view> base_names(df.base->columns.begin(), df.base->columns.end());
  // Every name is checked before the state changes, as apply_sel_cols requires; one unknown name
  // leaves the old selection in place.
  for (const std::string& name : selection)
    if (!base_names.contains(name)) return err500("Columns does not match!");
  JsonValue reply = ok_reply();
  // Copied into the reply first, since the next step moves the list away.
  reply["selected_columns"] = selection;
  df.apply_sel_cols(std::move(selection));
  add_stats_and_preview(reply, df.view);
  return reply;
}

}  // namespace tavlin::processor
