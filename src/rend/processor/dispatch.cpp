// The action table: which action a request names, what each answers while no
// file is loaded, and which handler answers with ready reply text.
#include <array>
#include <string_view>
#include <utility>

#include "processor/envelope.h"
#include "processor/file_actions.h"
#include "processor/full_preview_text.h"
#include "processor/handlers.h"
#include "processor/processor.h"

namespace tavlin::processor {
namespace {

using ActionFn = JsonValue (*)(Processor&, const JsonValue&);
// Writes the reply text itself, for a reply whose object would take several
// times the memory of its text; its JSON exceptions are encoding failures.
using TextFn = std::string (*)(Processor&, const JsonValue&);

// What an action answers while no file is loaded, before it reads anything.
enum class WithoutFile { Runs, NoMasterFile, NoFileLoaded };

struct Action {
  std::string_view key;
  WithoutFile without_file;
  ActionFn run;
  TextFn text = nullptr;
};

// The text of a large view repeats every column name once a row: its size
// is checked before any of it is written.
std::string full_preview_text(Processor& p, const JsonValue&) {
  if (auto too_large = check_full_preview_size(*p.df->view)) return err500(too_large->message()).dump();
  return full_preview_reply_text(p.df->view);
}

constexpr std::array<Action, 26> kActions{{
    {"master_file", WithoutFile::Runs, handle_master_file},
    {"reset_master", WithoutFile::Runs, handle_reset_master},
    {"header_row", WithoutFile::NoMasterFile, handle_header_row},
    {"selected_columns", WithoutFile::NoMasterFile, handle_selected_columns},
    {"column_info_curr", WithoutFile::NoMasterFile,
     [](Processor& p, const JsonValue& r) { return handle_column_info(p, r, "column_info_curr"); }},
    {"column_info_orig", WithoutFile::NoMasterFile,
     [](Processor& p, const JsonValue& r) { return handle_column_info(p, r, "column_info_orig"); }},
    {"apply_filter_set", WithoutFile::NoMasterFile, handle_apply_filters},
    {"save_filter_set", WithoutFile::NoMasterFile, handle_save_filter_set},
    {"save_group_set", WithoutFile::NoMasterFile, handle_save_group_set},
    {"saved_file_list", WithoutFile::Runs, handle_saved_file_list},
    {"saved_group_list", WithoutFile::Runs, handle_saved_group_list},
    {"rename_filter_file", WithoutFile::Runs,
     [](Processor& p, const JsonValue& r) { return handle_rename_file(p, r, kFilterSets); }},
    {"rename_group_file", WithoutFile::Runs,
     [](Processor& p, const JsonValue& r) { return handle_rename_file(p, r, kGroupSets); }},
    {"delete_filter_file", WithoutFile::Runs, handle_delete_filter_file},
    {"delete_group_file", WithoutFile::Runs, handle_delete_group_file},
    {"save_current_file", WithoutFile::NoMasterFile, handle_save_file},
    {"quick_filter_apply_save", WithoutFile::Runs, handle_quick_filter},
    {"adding_new_column_one", WithoutFile::NoMasterFile, handle_add_new_column},
    {"convert_col_type", WithoutFile::NoMasterFile, handle_convert_col_type},
    {"apply_sql_builder", WithoutFile::NoMasterFile, handle_apply_sql_builder},
    {"switch_preview", WithoutFile::NoMasterFile, handle_switch_preview},
    {"get_preview_slice", WithoutFile::NoFileLoaded, handle_get_preview_slice},
    {"get_full_preview", WithoutFile::NoFileLoaded, handle_get_full_preview, full_preview_text},
    {"get_col_types", WithoutFile::NoMasterFile, handle_get_col_types},
    // save_tvl checks its own value before it asks for a loaded file.
    {"save_tvl", WithoutFile::Runs, handle_save_tvl},
    {"open_tvl", WithoutFile::Runs, handle_open_tvl},
}};

const Action* action_for(const JsonValue& request) {
  for (const Action& action : kActions)
    if (has_member(request, action.key)) return &action;
  return nullptr;
}

// The handlers run only when this holds: every one that needs a file finds one.
bool may_run(const Processor& p, const Action& action) {
  return p.df || action.without_file == WithoutFile::Runs;
}

JsonValue refusal(const Action& action) {
  return err500(action.without_file == WithoutFile::NoMasterFile ? kNoMasterFile : kNoFileLoaded);
}

}  // namespace

std::vector<std::string_view> action_keys() {
  std::vector<std::string_view> keys;
  for (const Action& a : kActions) keys.push_back(a.key);
  return keys;
}

std::string_view first_action_key(const JsonValue& request) {
  const Action* action = action_for(request);
  return action ? action->key : std::string_view();
}

JsonValue Processor::dispatch(const JsonValue& request) {
  if (!request.is_object()) return err500("Expected JSON object");
  const Action* action = action_for(request);
  if (!action) return err500("Unknown action");
  if (!may_run(*this, *action)) return refusal(*action);
  return action->run(*this, request);
}

std::optional<std::string> Processor::ready_text(const JsonValue& request) {
  const Action* action = request.is_object() ? action_for(request) : nullptr;
  if (!action || !action->text || !may_run(*this, *action)) return std::nullopt;
  return action->text(*this, request);
}

}  // namespace tavlin::processor
