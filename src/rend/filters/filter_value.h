#pragma once
// The typed value of a filter entry turned into filter arguments: comma-separated
// terms, and the old:new pairs of "replace".
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::filters {

struct ReplacePair {
  std::string old_text;  // trimmed, never empty
  std::string new_text;  // trimmed, may be empty
  bool operator==(const ReplacePair&) const = default;
};

// Cuts at every separator (empty pieces kept: n separators give n + 1 pieces)
// and trims each piece.
std::vector<std::string> split_trimmed(std::string_view text, char separator);

// "old:new" pieces between commas; pieces without a colon or with an empty old
// text are skipped. The new text may hold further colons.
std::vector<ReplacePair> parse_replace_pairs(std::string_view text);

}  // namespace tavlin::filters
