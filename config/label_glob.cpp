/*
 * Matches a text against a glob pattern in one forward pass that backs up only to the latest star.
 * The pattern is checked as a whole first, and the same class parser serves both the check and the
 * match. No character is special in the text, so a star also runs across "/" and ".".
 */
#include "config/label_glob.h"

namespace tavlin::config {
namespace {

// Matches the class starting at pattern[p] ('[') against c; sets `end` past ']'.
// Returns false for a class without its closing bracket.
bool match_class(std::string_view pattern, size_t p, char c, size_t& end, bool& matched) {
  size_t i = p + 1;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negate = true;
    ++i;
  }
  matched = false;
  // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
  bool first = true;
  const size_t n = pattern.size();
  while (i < n && (pattern[i] != ']' || first)) {
    first = false;
    char lo = pattern[i];
    if (lo == '\\') {
      if (i + 1 >= n) return false;
      lo = pattern[++i];
    }
    char hi = lo;
    // A "-" makes a range only when something other than "]" follows it, so "[a-]" matches "a" or
    // "-".
    if (i + 2 < n && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      i += 2;
      hi = pattern[i];
      if (hi == '\\') {
        if (i + 1 >= n) return false;
        hi = pattern[++i];
      }
    }
    // Compared as unsigned, so bytes from 0x80 up sort above ASCII even where char is signed. A
    // reversed range such as "z-a" matches nothing.
    if (static_cast<unsigned char>(lo) <= static_cast<unsigned char>(c) &&
        static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
      matched = true;
    ++i;
  }
  if (i >= pattern.size()) return false;
  end = i + 1;
  if (negate) matched = !matched;
  return true;
}

}  // namespace

bool glob_valid(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (++i >= pattern.size()) return false;
    } else if (pattern[i] == '[') {
      size_t end = 0;
      bool matched = false;
      // The zero byte is a dummy; only whether the class closes matters here.
      if (!match_class(pattern, i, '\0', end, matched)) return false;
      i = end - 1;
    }
  }
  return true;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // The loop relies on this check: it reads pattern[p + 1] after a backslash and ignores
  // match_class's result.
  if (!glob_valid(pattern)) return false;
  size_t p = 0, t = 0;
  size_t star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        // The star first stands for an empty run; its place and the text position are kept for a
        // retry.
        star_p = p++;
        star_t = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        continue;
      }
      if (pc == '[') {
        size_t end = 0;
        bool matched = false;
        match_class(pattern, p, text[t], end, matched);
        if (matched) {
          p = end;
          ++t;
          continue;
        }
      } else {
        const bool escaped = pc == '\\';
        const char lit = escaped ? pattern[p + 1] : pc;
        if (lit == text[t]) {
          p += escaped ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    // On a mismatch the latest star takes one more byte and matching resumes after it. For "a*bc"
    // on "abbc", "c" fails against the second "b", so the star takes the first "b" and "bc" then
    // fits.
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace tavlin::config
