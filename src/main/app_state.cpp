/*
 * Finds the project file to open, either among command-line arguments or in a list of file URLs.
 * Both searches return the first candidate that passes the same extension test, which looks only
 * at the text of the path.
 */
#include "main/app_state.h"

#include "base/text.h"
#include "config/url.h"

namespace tavlin::app {

bool has_tvl_extension(std::string_view path) {
  // Trailing "/" and "/." do not end the name ("a.tvl/" names a.tvl).
  while (!path.empty()) {
    if (path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  // The last dot decides: "a.tvl.bak" yields "bak" and fails, and ".tvl" has its only dot at index
  // 0, so it is refused.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3 || !text::is_valid_utf8(ext)) return false;
  const char want[] = {'t', 'v', 'l'};
  for (size_t i = 0; i < 3; ++i) {
    const char c = (ext[i] >= 'A' && ext[i] <= 'Z') ? char(ext[i] + 32) : ext[i];
    if (c != want[i]) return false;
  }
  return true;
}

std::optional<std::string> startup_tvl_path(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i)
    if (has_tvl_extension(args[i])) return text::to_valid_utf8(args[i]);
  return std::nullopt;
}

std::optional<std::string> opened_tvl_path(const std::vector<std::string>& urls) {
  for (const std::string& u : urls) {
    const auto url = config::parse_url(u);
    if (!url || url->scheme != "file" || !url->has_authority) continue;
    if (!url->host.empty() && url->host != "localhost") continue;
    if (url->path.empty() || url->path[0] != '/') continue;
    // Decoding must precede the extension test: "/a%2Etvl" becomes "/a.tvl" and matches, while the
    // raw path has no dot to find.
    const std::string path = config::percent_decode(url->path);
    if (has_tvl_extension(path)) return text::to_valid_utf8(path);
  }
  return std::nullopt;
}

}  // namespace tavlin::app
