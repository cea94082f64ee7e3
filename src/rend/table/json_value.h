#pragma once
// The order-keeping JSON value used for requests, replies, settings and files.
#include <nlohmann/json.hpp>

namespace tavlin {
using JsonValue = nlohmann::ordered_json;
}  // namespace tavlin
