#pragma once
// The request handlers behind the action table. Every handler takes the
// processor and the request object and returns the reply object; the two
// handlers that serve two actions take one more argument saying which.
// A handler whose action needs a loaded file finds one: the action table
// refuses the request before (save_tvl checks its own value first), and quick
// apply loads the set's file before it calls handlers.
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json_value.h"
#include "tvl/project_file.h"

namespace tavlin::processor {

class Processor;

// Query builder.
JsonValue handle_apply_sql_builder(Processor& p, const JsonValue& request);

// Views and previews.
JsonValue handle_switch_preview(Processor& p, const JsonValue& request);
JsonValue handle_get_preview_slice(Processor& p, const JsonValue& request);
JsonValue handle_get_full_preview(Processor& p, const JsonValue& request);

// Column information and types. `action_key` is "column_info_orig" or
// "column_info_curr".
JsonValue handle_column_info(Processor& p, const JsonValue& request, std::string_view action_key);
JsonValue handle_get_col_types(Processor& p, const JsonValue& request);
JsonValue handle_convert_col_type(Processor& p, const JsonValue& request);

// Filter sets and new columns.
JsonValue handle_apply_filters(Processor& p, const JsonValue& request);
JsonValue handle_add_new_column(Processor& p, const JsonValue& request);

// Saving the current view.
JsonValue handle_save_file(Processor& p, const JsonValue& request);

// Saved filter and group sets.
struct SetFolder {
  std::string_view action_key;  // "rename_filter_file" or "rename_group_file"
  std::string_view folder;      // "filters" or "groups"
  std::string_view kind;        // "filter" or "group"
};
inline constexpr SetFolder kFilterSets{"rename_filter_file", "filters", "filter"};
inline constexpr SetFolder kGroupSets{"rename_group_file", "groups", "group"};

JsonValue handle_save_filter_set(Processor& p, const JsonValue& request);
JsonValue handle_save_group_set(Processor& p, const JsonValue& request);
JsonValue handle_saved_file_list(Processor& p, const JsonValue& request);
JsonValue handle_saved_group_list(Processor& p, const JsonValue& request);
JsonValue handle_rename_file(Processor& p, const JsonValue& request, const SetFolder& sets);
JsonValue handle_delete_filter_file(Processor& p, const JsonValue& request);
JsonValue handle_delete_group_file(Processor& p, const JsonValue& request);

// Quick apply and save.
JsonValue handle_quick_filter(Processor& p, const JsonValue& request);

// Project files.
JsonValue handle_save_tvl(Processor& p, const JsonValue& request);
JsonValue handle_open_tvl(Processor& p, const JsonValue& request);
// tvl::open_tvl, except that a project refused only because of the memory
// the process already holds fails as "Out of memory", not as too large.
Result<tvl::Project> open_project(const std::string& path);

}  // namespace tavlin::processor
