/*
 * Makes a list of names unique in one pass, with each given name reserved beforehand so that a
 * generated suffix can't clash with a name further down the list.
 */
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "loader/load.h"

namespace tavlin::table {

std::vector<std::string> deduplicate_names(const std::vector<std::string>& names) {
  std::unordered_set<std::string_view> taken(names.begin(), names.end());
  std::unordered_set<std::string> generated;
  std::unordered_map<std::string_view, size_t> next;  // next suffix to try per name
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    if (seen.insert(name).second) {
      out.push_back(name);
      continue;
    }
    // The counter is kept between repeats, so once a_1 is handed out the next a starts at 2.
    size_t& k = next[name];
    if (k == 0) k = 1;
    std::string candidate;
    for (;; ++k) {
      candidate = name + "_" + std::to_string(k);
      if (!taken.count(candidate) && !generated.count(candidate)) break;
    }
    ++k;
    generated.insert(candidate);
    out.push_back(std::move(candidate));
  }
  return out;
}

}  // namespace tavlin::table
