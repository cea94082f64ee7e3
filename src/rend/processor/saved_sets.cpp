// The eight requests of saved filter and group sets: save, list, rename and
// delete, for each kind.
#include "processor/saved_sets.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/text.h"
#include "file_io/set_files.h"
#include "paths/data_dir.h"
#include "paths/fs_gate.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"

namespace tavlin::processor {

uint64_t file_created_timestamp(const std::string& path) {
  struct ::statx st {};
  if (paths::sys::statx_path(path, STATX_BTIME | STATX_MTIME, st) != 0) return 0;
  const struct ::statx_timestamp* t = nullptr;
  if (st.stx_mask & STATX_BTIME) t = &st.stx_btime;
  else if (st.stx_mask & STATX_MTIME) t = &st.stx_mtime;
  if (!t || t->tv_sec < 0) return 0;
  return static_cast<uint64_t>(t->tv_sec);
}

namespace {

constexpr std::string_view kSeparatorsRefused = "File name cannot contain path separators";
constexpr std::string_view kWrongFolder = "Wrong path, check the folder.";
constexpr std::string_view kNotFound = "file is not found";
constexpr std::string_view kNameEmpty = "File name cannot be empty";

// A set name may not lead anywhere but into its own folder: a separator would
// put the file elsewhere, and a NUL would cut the name short at the system call.
bool has_path_separator(std::string_view name) { return name.find_first_of(std::string_view("/\\\0", 3)) != name.npos; }

bool has_parent_component(std::string_view path) {
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (path.substr(i, j - i) == "..") return true;
    i = j + 1;
  }
  return false;
}

// The set path a rename or delete request names must lie in a folder whose
// name holds the folder word, carry the extension json and climb nowhere. Once
// resolved, its folder must be the data folder's set folder itself and the
// entry no symbolic link: a planted link or a look-alike folder elsewhere would
// otherwise let a request move or delete any file.
bool set_path_acceptable(const std::string& path, std::string_view folder_word) {
  auto parent = paths::parent(path);
  std::string parent_text = parent ? paths::path_text(*parent) : std::string();
  if (parent_text.find(folder_word) == std::string::npos) return false;
  auto ext = paths::extension(path);
  if (!ext || !text::is_valid_utf8(*ext) || *ext != "json") return false;
  if (has_parent_component(path)) return false;
  const std::string set_folder = paths::join(paths::get_app_data_dir(), folder_word);
  struct ::stat folder_st, parent_st;
  if (paths::sys::stat_path(set_folder, folder_st) != 0) {
    // No set folder yet: only its own path may be named (and holds nothing).
    return errno == ENOENT && paths::same_path(*parent, set_folder);
  }
  if (paths::sys::stat_path(std::string(*parent), parent_st) != 0) return false;
  if (folder_st.st_dev != parent_st.st_dev || folder_st.st_ino != parent_st.st_ino) return false;
  struct ::stat entry;
  if (paths::sys::lstat_path(path, entry) == 0 && S_ISLNK(entry.st_mode)) return false;
  return true;
}

// The file name of a path as reply text ("" when it is not valid UTF-8).
std::string file_name_text(const std::string& path) {
  auto name = paths::file_name(path);
  return name ? paths::path_text(*name) : std::string();
}

JsonValue save_set(const std::string& path, const JsonValue& content, std::string_view message_prefix,
                   bool name_in_message) {
  auto written = file_io::write_filter_file(path, content);
  if (!written) return err500("Error: " + written.error().message());
  JsonValue reply = ok_reply();
  reply["message"] = std::string(message_prefix) + (name_in_message ? file_name_text(written.value()) : "");
  reply["file_path"] = paths::path_text(written.value());
  return reply;
}

JsonValue list_sets(std::string_view folder_name) {
  std::string folder = paths::join(paths::get_app_data_dir(), folder_name);
  JsonValue files = JsonValue::array();
  if (auto names = paths::sys::list_dir(folder)) {
    for (const std::string& entry : *names) {
      std::string path = paths::join(folder, entry);
      auto ext = paths::extension(path);
      if (!ext || !text::is_valid_utf8(*ext) || *ext != "json") continue;
      std::string name = paths::path_text_lossy(path);
      JsonValue item = JsonValue::object();
      item["name"] = name;
      item["created_at"] = file_created_timestamp(path);
      item["data"] = file_io::read_filter_file(name);
      files.push_back(std::move(item));
    }
  }
  JsonValue reply = ok_reply();
  reply["files"] = std::move(files);
  return reply;
}

JsonValue delete_set(const JsonValue& request, std::string_view action_key, std::string_view folder_word) {
  auto path = text_member(request, action_key);
  if (!path) return err500(std::string(action_key) + " must be a string");
  if (!set_path_acceptable(*path, folder_word)) return err500(kWrongFolder);
  JsonValue reply = ok_reply();
  // A link is removed as a link; its target stays.
  if (!paths::name_taken(*path)) {
    reply["message"] = kNotFound;
    return reply;
  }
  if (paths::sys::unlink_path(*path) != 0) return err500("Could not delete: " + paths::sys::error_text(errno));
  reply["message"] = "deleted successfully";
  return reply;
}

}  // namespace

JsonValue handle_save_filter_set(Processor& p, const JsonValue& request) {
  const DfState& df = *p.df;
  std::string name = text_member(request, "file_name").value_or("my_filter");
  if (has_path_separator(name)) return err500(kSeparatorsRefused);
  JsonValue set = JsonValue::object();
  set["header_row"] = df.header_row;
  set["sheet_name"] = member(request, "sheet_name");
  set["sel_cols"] = df.selected_columns;
  set["filter_sets"] = member(request, "save_filter_set");
  set["new_cols"] = has_member(request, "newcolumns_set") ? member(request, "newcolumns_set") : JsonValue::array();
  return save_set(paths::save_filter_file_path(name), set, "Filters are saved: ", true);
}

JsonValue handle_save_group_set(Processor&, const JsonValue& request) {
  std::string name = text_member(request, "file_name").value_or("my_group");
  if (has_path_separator(name)) return err500(kSeparatorsRefused);
  const JsonValue settings =
      has_member(request, "group_settings") ? member(request, "group_settings") : JsonValue::object();
  return save_set(paths::save_group_file_path(name), settings, "Group settings are saved", false);
}

JsonValue handle_saved_file_list(Processor&, const JsonValue&) { return list_sets("filters"); }

JsonValue handle_saved_group_list(Processor&, const JsonValue&) { return list_sets("groups"); }

JsonValue handle_rename_file(Processor&, const JsonValue& request, const SetFolder& sets) {
  auto old_path = text_member(request, sets.action_key);
  if (!old_path) return err500(std::string(sets.action_key) + " must be a string");
  auto new_name = text_member(request, "new_file_name");
  if (!new_name) return err500("new_file_name must be a string");
  std::string name(text::trim(*new_name));
  if (name.empty()) return err500(kNameEmpty);
  if (has_path_separator(name)) return err500(kSeparatorsRefused);
  if (!set_path_acceptable(*old_path, sets.folder)) return err500(kWrongFolder);
  if (!paths::name_taken(*old_path)) return err500(kNotFound);
  if (name.size() >= 5) {
    std::string tail = name.substr(name.size() - 5);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail == ".json") name.resize(name.size() - 5);
  }
  if (text::trim(name).empty() || name == ".") return err500(kNameEmpty);
  auto parent = paths::parent(*old_path);
  std::string target = paths::join(parent ? *parent : ".", name + ".json");

  JsonValue reply = ok_reply();
  reply["message"] = "renamed successfully";
  if (paths::same_path(target, *old_path)) {
    reply["file_path"] = paths::path_text(*old_path);
    return reply;
  }
  const std::string exists = "A " + std::string(sets.kind) + " with that name already exists";
  if (paths::name_taken(target)) return err500(exists);
  if (paths::sys::rename_no_replace(*old_path, target) != 0) {
    if (errno == EEXIST) return err500(exists);
    return err500("Could not rename: " + paths::sys::error_text(errno));
  }
  paths::sys::sync_dir(parent ? std::string(*parent) : std::string("."));  // best effort: the rename is done
  reply["file_path"] = paths::path_text(target);
  return reply;
}

JsonValue handle_delete_filter_file(Processor&, const JsonValue& request) {
  return delete_set(request, "delete_filter_file", "filters");
}

JsonValue handle_delete_group_file(Processor&, const JsonValue& request) {
  return delete_set(request, "delete_group_file", "groups");
}

}  // namespace tavlin::processor
