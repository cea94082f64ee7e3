#pragma once
// The order-keeping JSON value used for requests, replies, settings and files.
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavlin {
using JsonValue = nlohmann::ordered_json;

// The JSON library's description of a fault without its
// "[json.exception.<kind>.<id>] " tag.
inline std::string json_error_description(const std::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace tavlin
