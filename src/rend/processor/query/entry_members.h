#pragma once
// Reading the members of the query builder's JSON entries (conditions, result
// column specs, order and pivot sort entries): a member that is absent, not a
// text, or of an entry that is not an object reads as no text.
#include <string_view>

#include "base/json_value.h"

namespace tavlin::processor {

inline const std::string* entry_text(const JsonValue& entry, std::string_view key) {
  if (!entry.is_object()) return nullptr;
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

inline std::string_view entry_text_or(const JsonValue& entry, std::string_view key, std::string_view fallback) {
  const std::string* s = entry_text(entry, key);
  return s ? std::string_view(*s) : fallback;
}

}  // namespace tavlin::processor
