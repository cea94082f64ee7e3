/*
 * Turns version text into numbers and identifiers, orders two versions and writes one back as
 * text. Parsing peels the text from the right: build part, then pre-release, and the remainder
 * must be exactly three numbers; one bad piece rejects the whole. Comparison relies on the parser
 * having refused leading zeros, so numeric identifiers of any length can be ranked as strings.
 */
#include "config/semver.h"

#include <algorithm>
#include <charconv>

namespace tavlin::config {
namespace {

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

bool valid_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

std::optional<uint64_t> parse_number(std::string_view s) {
  // A lone "0" passes but "01" does not; a value beyond 64 bits makes from_chars report an error
  // below.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  while (true) {
    const auto dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    if (!valid_identifier(id)) return std::nullopt;
    // Applies to pre-release parts only: "01" is refused there, while "0", "0a" and a build part
    // "001" pass.
    if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s = s.substr(dot + 1);
  }
  return out;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  // The build part must go before the dash search because it may hold dashes itself: "1.0.0+a-b"
  // has no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto n = parse_number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return v;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // False orders before true, so the version with a pre-release ranks lower; two without one are
  // equal.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  const size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    const bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // No leading zeros: the longer number is the larger one.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x.compare(y) <=> 0; c != 0) return c;
    } else if (xn != yn) {
      // A numeric identifier ranks below an alphanumeric one: 1.0.0-1 precedes 1.0.0-alpha.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y) <=> 0; c != 0) {
      return c;
    }
  }
  // All shared identifiers are equal here, so the longer list ranks higher: alpha precedes
  // alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const SemVer& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                  std::to_string(v.patch);
  for (size_t i = 0; i < v.pre_release.size(); ++i) s += (i ? "." : "-") + v.pre_release[i];
  for (size_t i = 0; i < v.build.size(); ++i) s += (i ? "." : "+") + v.build[i];
  return s;
}

}  // namespace tavlin::config
