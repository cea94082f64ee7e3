/*
 * Works out where saved sets live and picks a free file path for a new one. The two save functions
 * differ only in default name and subfolder; both clean the name, create the folder and then look
 * for an unused path. The set file itself is not created here, so the path is free only at the
 * moment of the test.
 */
#include "paths/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "paths/fs_gate.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"

namespace tavlin::paths {

std::optional<std::string> home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may answer -1 for no fixed limit, hence the fallback size.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw, *res = nullptr;
  // A missing user entry also returns 0 but leaves res null. The strings point into buf, so the
  // folder is copied before returning.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir && *res->pw_dir)
    return std::string(res->pw_dir);
  return std::nullopt;
}

std::string get_app_data_dir() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as if the variable were unset.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (auto home = home_dir()) {
    base = join(*home, ".local/share");
  } else {
    base = ".";
  }
  return join(base, "Tavlin");
}

std::string normalize_json_name(const std::optional<std::string>& name, std::string_view default_name) {
  std::string candidate;
  if (name) candidate = text::trim(*name);
  if (candidate.empty()) candidate = default_name;
  // The comparison is case-sensitive: a.JSON becomes a.JSON.json.
  if (!candidate.ends_with(".json")) candidate += ".json";
  return candidate;
}

namespace {

std::string set_file_path(const std::optional<std::string>& name, std::string_view default_name,
                          std::string_view folder_name) {
  std::string file = normalize_json_name(name, default_name);
  std::string folder = join(get_app_data_dir(), folder_name);
  // A failure here surfaces when the set is written.
  sys::make_dirs(folder, 0777);
  return rename_if_exists(join(folder, file));
}

}  // namespace

std::string save_filter_file_path(const std::optional<std::string>& name) {
  return set_file_path(name, "my_filter", "filters");
}

std::string save_group_file_path(const std::optional<std::string>& name) {
  return set_file_path(name, "my_group", "groups");
}

}  // namespace tavlin::paths
