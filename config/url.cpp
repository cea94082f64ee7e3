/*
 * Splits an absolute URL into its parts and, separately, decodes percent escapes. The parser takes
 * the scheme from the front, cuts fragment and query off the end, then reads the authority if "//"
 * follows; what is left is the path. It never decodes, so a caller that wants plain bytes passes a
 * part to percent_decode afterwards.
 */
#include "config/url.h"

namespace tavlin::config {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist, so a trailing "%4" stays as written. Decoded output is not scanned
    // again: "%2541" becomes "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::optional<Url> parse_url(std::string_view text) {
  // The cast keeps bytes from 0x80 up from comparing as negative where char is signed, so UTF-8
  // text passes.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  Url url;
  size_t i = 0;
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  while (i < text.size() && (is_alpha(text[i]) || is_digit(text[i]) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  if (i >= text.size() || text[i] != ':') return std::nullopt;
  for (char c : text.substr(0, i)) url.scheme += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  std::string_view rest = text.substr(i + 1);

  // The fragment goes first because it may contain "?": in "a:b#c?d" the fragment is "c?d" and
  // there is no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    url.has_authority = true;
    rest = rest.substr(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // User information is dropped, not stored: "u:p@h:80" leaves "h:80".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
      authority = authority.substr(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host contains colons itself, so the port is sought only after "]"; the
    // brackets stay in the host.
    if (!authority.empty() && authority[0] == '[') {
      const auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      const std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        port = after.substr(1);
      }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    // An empty port, as in "h:", is accepted and leaves the port unset.
    if (!port.empty()) {
      uint32_t value = 0;
      for (char c : port) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
        // Testing after each digit also stops a long digit string from overflowing value.
        if (value > 65535) return std::nullopt;
      }
      url.port = uint16_t(value);
    }
    url.host = std::string(host);
  }
  url.path = std::string(rest);
  return url;
}

}  // namespace tavlin::config
