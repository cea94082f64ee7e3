#pragma once
// The data folder and the saved-set file names. The folder is computed from
// the environment on every call (nothing cached), so it follows XDG_DATA_HOME.
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::paths {

// $XDG_DATA_HOME when it is an absolute path, else the home folder's
// .local/share, else "." (the current folder), joined with "Tavlin". Nothing is created.
std::string get_app_data_dir();
// The home folder: $HOME when set and not empty, else the user database's entry.
std::optional<std::string> home_dir();

// The set's file name: the name trimmed of white space at both ends (the
// default when nothing is left or no name is given), with ".json" appended
// unless it already ends in exactly ".json".
std::string normalize_json_name(const std::optional<std::string>& name, std::string_view default_name);

// A free path for a new set file in the data folder's "filters" or "groups"
// folder; the folder is created (with missing parents) when it can be.
std::string save_filter_file_path(const std::optional<std::string>& name);
std::string save_group_file_path(const std::optional<std::string>& name);

}  // namespace tavlin::paths
