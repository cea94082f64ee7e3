#pragma once
// Rules of the two text rewrites: "replace" and "char extract". Each makes one
// string cell per row from the row's cell text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filters/apply.h"
#include "filters/outcome.h"

namespace tavlin::filters {

// A cell's text may not grow past this through "replace".
constexpr size_t kReplaceMaxBytes = size_t{16} << 20;

FilterOutcome replace_rule(const Table& t, size_t col, const std::vector<ReplacePair>& pairs);

struct ExtractRule {
  std::string mode;  // lower-cased
  int64_t count;
};
// The extraction rules of "char extract" terms (mode:count), malformed ones dropped.
std::vector<ExtractRule> parse_extract_rules(const Terms& terms);
// Applies the rules in order; lengths count code points.
std::string apply_extract_rules(const std::vector<ExtractRule>& rules, std::string_view text);

// The new cell of one cell for "char extract": a string, the cell text with
// the rules applied.
class CharExtractMapper {
 public:
  explicit CharExtractMapper(std::vector<ExtractRule> rules) : rules_(std::move(rules)) {}
  Cell operator()(const Cell& c);

 private:
  std::vector<ExtractRule> rules_;
  std::string buf_;
};

// Nothing when the terms give no rule (the table stays).
std::optional<CharExtractMapper> char_extract_mapper(const Terms& terms);

}  // namespace tavlin::filters
