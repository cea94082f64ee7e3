/*
 * Compiles one replacement pair into a folded search text and a list of pieces, then applies it to
 * one text at a time. The constructor parses the "$" references once, so apply only appends
 * pieces. The search runs on the folded input, while the output is cut from the original bytes, so
 * unmatched text keeps its letter case. apply reuses folded_ and origin_ as scratch space, so one
 * rule must not run on two threads at once.
 */
#include "filters/replace_rule.h"

#include "base/text.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A group name that is a number equal to 0 (an optional "+", then only zeros).
bool names_group_zero(std::string_view name) {
  // The sign can only come from the braced form, as is_name_byte rejects "+": "${+0}" is the whole
  // match, "$+0" is literal text.
  if (!name.empty() && name[0] == '+') name.remove_prefix(1);
  if (name.empty()) return false;
  for (char c : name)
    if (c != '0') return false;
  return true;
}

}  // namespace

ReplaceRule::ReplaceRule(std::string_view old_text, std::string_view new_text)
    : folded_old_(fold_case(old_text)) {
  std::string lit;
  auto flush_with_match = [&] {
    pieces_.push_back({false, std::move(lit)});
    pieces_.push_back({true, {}});
    lit.clear();
  };
  const std::string_view r = new_text;
  size_t i = 0;
  while (i < r.size()) {
    size_t d = r.find('$', i);
    if (d == std::string_view::npos) {
      lit.append(r.substr(i));
      break;
    }
    lit.append(r.substr(i, d - i));
    i = d;
    if (i + 1 < r.size() && r[i + 1] == '$') {  // "$$"
      lit.push_back('$');
      i += 2;
      continue;
    }
    std::string_view name;
    size_t end = 0;
    if (i + 1 < r.size() && r[i + 1] == '{') {
      size_t close = r.find('}', i + 2);
      if (close == std::string_view::npos || !text::is_valid_utf8(r.substr(i + 2, close - i - 2))) {
        // Without a usable closing brace only the "$" is taken as literal, and the scan goes on
        // right after it.
        lit.push_back('$');
        ++i;
        continue;
      }
      name = r.substr(i + 2, close - i - 2);
      end = close + 1;
    } else {
      size_t k = i + 1;
      while (k < r.size() && is_name_byte(r[k])) ++k;
      if (k == i + 1) {  // "$" before anything else, or at the end
        lit.push_back('$');
        ++i;
        continue;
      }
      name = r.substr(i + 1, k - i - 1);
      end = k;
    }
    i = end;
    // The pattern has no groups besides the whole match: other names insert nothing.
    if (names_group_zero(name)) flush_with_match();
  }
  if (!lit.empty()) pieces_.push_back({false, std::move(lit)});
}

// `in` must not view `out`, which is cleared before `in` is read.
bool ReplaceRule::apply(std::string_view in, std::string& out, size_t limit) {
  out.clear();
  const bool ascii = is_ascii(in);
  if (ascii && !is_ascii(folded_old_)) {  // nothing to find
    if (in.size() > limit) return false;
    out.assign(in);
    return true;
  }
  fold_into(in, folded_, ascii ? nullptr : &origin_);
  // Folding can change byte lengths, so folded positions are mapped back through origin_. ASCII
  // input keeps its positions and needs no map.
  auto orig = [&](size_t folded_pos) -> size_t { return ascii ? folded_pos : origin_[folded_pos]; };

  const size_t len = folded_old_.size();
  size_t pos = 0, copied = 0;
  // An empty search text would be found at every position without advancing, so it is skipped and
  // the input is copied as it is.
  while (len > 0) {
    size_t m = folded_.find(folded_old_, pos);
    if (m == std::string::npos) break;
    const size_t ms = orig(m), me = orig(m + len);
    out.append(in.substr(copied, ms - copied));
    for (const Piece& p : pieces_) {
      if (p.whole_match)
        out.append(in.substr(ms, me - ms));
      else
        out.append(p.text);
    }
    // Checked after each match so that a text with many matches stops early instead of growing to
    // its full size.
    if (out.size() > limit) return false;
    copied = me;
    pos = m + len;
  }
  out.append(in.substr(copied));
  return out.size() <= limit;
}

}  // namespace tavlin::filters
