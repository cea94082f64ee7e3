#pragma once
// A small URL reader (RFC 3986 generic syntax) for the few URLs the
// configuration and the shell look at: the development server, update
// endpoints, file URLs handed over by the desktop and asset requests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::config {

struct Url {
  std::string scheme;                 // lower case
  bool has_authority = false;         // "//" after the scheme
  std::string host;                   // as written (percent-decoding not applied)
  std::optional<uint16_t> port;
  std::string path;                   // raw, still percent-encoded
  std::optional<std::string> query;   // without "?"
  std::optional<std::string> fragment;  // without "#"
  bool operator==(const Url&) const = default;
};

// Nothing when the text is not an absolute URL: bad scheme, bad port, spaces or
// control characters.
std::optional<Url> parse_url(std::string_view text);

// "%" and two hex digits become that byte; everything else is kept as it is.
std::string percent_decode(std::string_view s);

}  // namespace tavlin::config
