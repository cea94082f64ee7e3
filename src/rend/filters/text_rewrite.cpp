/*
 * Rewrites cell text in two ways: by a chain of replacement rules, or by cutting code points from
 * either end. replace_rule works on the whole column and gives up on it if one text grows too
 * long. Extraction is split into parsing the terms into rules and a mapper that applies them cell
 * by cell. In both, a rule works on the result of the one before it, so their order matters.
 */
#include "filters/text_rewrite.h"

#include <algorithm>

#include "base/text.h"
#include "filters/replace_rule.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// "+12", "-3", "7": an optional sign and ASCII digits, within int64.
std::optional<int64_t> parse_whole(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // For "12" v goes 0, -1, -12 and is negated at the end.
  int64_t v = 0;  // accumulated negatively: -2^63 fits, 2^63 does not
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v))
      return std::nullopt;
  }
  if (neg) return v;
  // The digits of 2^63 fit only with a minus sign, and negating this value would overflow.
  if (v == INT64_MIN) return std::nullopt;
  return -v;
}

// Byte offset after the first k code points of s (s.size() when it has fewer).
size_t after_code_points(std::string_view s, uint64_t k) {
  size_t i = 0;
  for (uint64_t n = 0; n < k && i < s.size(); ++n) text::next_code_point(s, i);
  return i;
}

enum class Side { Left, Right, Other };

// Compares exactly, so the mode must already be lower-cased, as parse_extract_rules does.
Side side_of(std::string_view mode) {
  if (mode == "left" || mode == "start" || mode == "begin" || mode == "first") return Side::Left;
  if (mode == "right" || mode == "last" || mode == "end") return Side::Right;
  return Side::Other;
}

}  // namespace

FilterOutcome replace_rule(const Table& t, size_t col, const std::vector<ReplacePair>& pairs) {
  std::vector<ReplaceRule> rules;
  for (const auto& p : pairs)
    if (!p.old_text.empty()) rules.emplace_back(p.old_text, p.new_text);
  if (rules.empty()) return FilterOutcome::unchanged();

  std::string buf, cur, next;
  auto cells = try_map_column(t.column(col), t.row_count(), [&](const Cell& c) -> std::optional<Cell> {
    std::string_view text = table::cell_text_view(c, buf);
    // A text already over the maximum may keep its size but not grow. The limit also holds for the
    // results between rules.
    const size_t limit = std::max(kReplaceMaxBytes, text.size());
    cur.assign(text);
    for (auto& rule : rules) {
      // One failure makes try_map_column return nothing, so no row is changed.
      if (!rule.apply(cur, next, limit)) return std::nullopt;  // too long: the table stays
      // The result becomes the next rule's input: with a to b and then b to c, "a" ends as "c".
      cur.swap(next);
    }
    return Cell::string(cur);
  });
  if (!cells) return FilterOutcome::unchanged();
  return FilterOutcome::rewrite(std::move(*cells));
}

std::vector<ExtractRule> parse_extract_rules(const Terms& terms) {
  std::string joined;
  for (size_t i = 0; i < terms.size(); ++i) {
    // Joining and splitting again at commas lets one term hold several rules, such as
    // "left:4,right:2".
    if (i) joined += ", ";
    joined += text::trim(terms[i]);
  }
  std::vector<ExtractRule> rules;
  std::string_view rest = joined;
  while (true) {
    size_t cut = rest.find(',');
    std::string_view cand = text::trim(rest.substr(0, cut));
    size_t colon = cand.find(':');
    if (colon != std::string_view::npos) {
      // The mode isn't checked here; apply_extract_rules skips rules whose mode names no side.
      if (auto n = parse_whole(text::trim(cand.substr(colon + 1))))
        rules.push_back({to_lower(text::trim(cand.substr(0, colon))), *n});
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return rules;
}

std::string apply_extract_rules(const std::vector<ExtractRule>& rules, std::string_view text) {
  std::string cur(text);
  for (const auto& rule : rules) {
    const Side side = side_of(rule.mode);
    if (side == Side::Other) continue;
    const int64_t n = rule.count;
    // A count of 0 keeps nothing on the left but leaves the text whole on the right.
    if (n == 0) {
      if (side == Side::Left) cur.clear();
      continue;
    }
    // Counted anew for each rule, as the one before may have shortened the text.
    const int64_t len = static_cast<int64_t>(text::code_point_count(cur));
    // Code points to keep from the start (left) or to drop from the start (right).
    if (side == Side::Left) {
      // On "abcdef", 3 keeps "abc" and -2 keeps all but the last two, "abcd".
      int64_t keep = n > 0 ? std::min(n, len) : (len + n <= 0 ? 0 : len + n);
      cur.resize(after_code_points(cur, static_cast<uint64_t>(keep)));
    } else {
      // On "abcdef", 2 drops four and leaves "ef", while -2 drops two and leaves "cdef". -n is
      // reached only when len is larger than it, so it can't overflow.
      int64_t drop = n > 0 ? (len <= n ? 0 : len - n) : (len + n <= 0 ? len : -n);
      cur.erase(0, after_code_points(cur, static_cast<uint64_t>(drop)));
    }
  }
  return cur;
}

Cell CharExtractMapper::operator()(const Cell& c) {
  return Cell::string(apply_extract_rules(rules_, table::cell_text_view(c, buf_)));
}

std::optional<CharExtractMapper> char_extract_mapper(const Terms& terms) {
  auto rules = parse_extract_rules(terms);
  // No mapper at all, so cells aren't turned into strings for nothing.
  if (rules.empty()) return std::nullopt;
  return CharExtractMapper(std::move(rules));
}

}  // namespace tavlin::filters
