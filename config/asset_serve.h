#pragma once
// Answers the web view's requests on the application's own scheme from the
// asset table: URL -> request path -> key (with the fallbacks the client
// router relies on) -> bytes and content type.
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"

namespace tavlin::config {

inline constexpr std::string_view kAppScheme = "tavlin";
inline constexpr std::string_view kAppOrigin = "tavlin://localhost";
// The page's address: the bare root, so the client router sees the path "/".
inline constexpr std::string_view kAppRootUrl = "tavlin://localhost/";

// Query and fragment cut off, the origin removed, one trailing "/" removed,
// percent-decoded (invalid UTF-8 becomes U+FFFD), one leading "/" removed;
// empty gives "index.html". URLs of another origin give "index.html".
std::string asset_request_path(std::string_view url, std::string_view origin = kAppOrigin);

// The keys tried for a request path, in order.
std::vector<std::string> asset_candidate_keys(std::string_view request_path);

// A type recognised from the leading bytes (page documents, WOFF fonts, common
// images), or empty.
std::string sniff_content_type(std::string_view bytes);
// From the bytes unless the request path ends in ".svg", else from the request
// path's extension; unknown extensions give "text/html".
std::string asset_content_type(std::string_view request_path, std::string_view bytes);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string allow_origin;  // Access-Control-Allow-Origin
  std::string body;
  std::string key;           // the key that answered; empty for the 500 answer
};

AssetResponse serve_asset(const AssetTable& table, std::string_view url,
                          std::string_view origin = kAppOrigin);

}  // namespace tavlin::config
