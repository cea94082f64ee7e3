#pragma once
// Semantic versions (semver.org 2.0.0): parsing and precedence.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::config {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // ignored by precedence

  bool operator==(const SemVer&) const = default;
};

// Nothing for text that is not a version (leading zeros, empty identifiers,
// characters outside [0-9A-Za-z-], numbers above 2^64-1).
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: major, minor, patch, then a pre-release sorts before the release
// and identifiers compare numerically or by bytes; build parts are ignored.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

std::string to_string(const SemVer& v);

}  // namespace tavlin::config
