/*
 * Turns a request URL into an answer with status, body and content type. The URL is reduced to a
 * request path, the path is widened into an ordered list of keys, and the first key that the table
 * can deliver fills the body. The content type is then chosen from the body's leading bytes or,
 * failing that, from the path's extension. Nothing is kept between requests.
 */
#include "config/asset_serve.h"

#include <array>
#include <utility>

#include "base/text.h"
#include "config/url.h"

namespace tavlin::config {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(s[i]) != ascii_upper(prefix[i])) return false;
  return true;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool is_html_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

std::string asset_request_path(std::string_view url, std::string_view origin) {
  // The cut comes before decoding, so an encoded "%3F" stays part of the path. With neither sign
  // present, find_first_of gives npos and the whole URL is kept.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view raw;
  if (url.substr(0, origin.size()) == origin) {
    raw = url.substr(origin.size());
    // "tavlin://localhostfoo/..." names another host.
    if (!raw.empty() && raw[0] != '/') raw = {};
  }
  // For the bare root, raw is "/" and becomes empty here, which leads to "index.html" below.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = text::to_valid_utf8(percent_decode(raw));
  // This test must also come before path[0] is read.
  if (path.empty()) return "index.html";
  if (path[0] == '/') path.erase(0, 1);
  return path;
}

std::vector<std::string> asset_candidate_keys(std::string_view request_path) {
  const std::string p(request_path);
  // For "settings" the keys are "/settings", "/settings.html", "/settings/index.html" and
  // "/index.html". The last one answers paths that exist only in the client router.
  std::vector<std::string> keys = {p, p + ".html", p + "/index.html", "index.html"};
  for (auto& k : keys)
    if (k.empty() || k[0] != '/') k.insert(0, "/");
  return keys;
}

std::string sniff_content_type(std::string_view b) {
  using namespace std::string_view_literals;
  struct Magic {
    std::string_view bytes;
    const char* type;
  };
  // The sv suffix keeps the zero bytes. Built from plain literals, "\0asm" would be an empty view,
  // and an empty view matches the start of any input.
  static constexpr std::array<Magic, 13> kMagic = {{
      {"%PDF-"sv, "application/pdf"},
      {"\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"\xff\xd8\xff"sv, "image/jpeg"},
      {"BM"sv, "image/bmp"},
      {"\x00\x00\x01\x00"sv, "image/x-icon"},
      {"wOFF"sv, "application/font-woff"},
      {"wOF2"sv, "application/font-woff"},
      {"\x1f\x8b\x08"sv, "application/x-gzip"},
      {"PK\x03\x04"sv, "application/zip"},
      {"\0asm"sv, "application/wasm"},
      {"OggS\0"sv, "application/ogg"},
  }};
  // substr shortens itself to the input's length, so input shorter than a signature simply
  // compares unequal.
  for (const auto& m : kMagic)
    if (b.substr(0, m.bytes.size()) == m.bytes) return m.type;
  if (b.substr(0, 4) == "RIFF" && b.substr(8, 6) == "WEBPVP") return "image/webp";

  size_t i = 0;
  while (i < b.size() && is_html_white_space(b[i])) ++i;
  const std::string_view t = b.substr(i);
  static constexpr std::array<std::string_view, 17> kHtmlTags = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
      "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
  // The byte after the tag must be a space or ">". This keeps "<B" from claiming "<BASE>", and the
  // size test before it keeps the index inside the text.
  for (std::string_view tag : kHtmlTags) {
    if (starts_with_nocase(t, tag) && t.size() > tag.size() &&
        (t[tag.size()] == ' ' || t[tag.size()] == '>'))
      return "text/html";
  }
  if (t.substr(0, 5) == "<?xml") return "text/xml";
  return {};
}

std::string asset_content_type(std::string_view request_path, std::string_view bytes) {
  // An SVG file may begin with "<?xml", which sniffing would report as "text/xml", so for ".svg"
  // the extension decides.
  if (!ends_with(request_path, ".svg")) {
    std::string sniffed = sniff_content_type(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
  }
  // Without a dot the whole path is used as the extension: "about" matches no entry and ends at
  // "text/html". The comparison is exact, so "JS" is not "js".
  const auto dot = request_path.rfind('.');
  const std::string_view ext =
      dot == std::string_view::npos ? request_path : request_path.substr(dot + 1);
  static constexpr std::array<std::pair<std::string_view, const char*>, 16> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "text/html";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view origin) {
  const std::string path = asset_request_path(url, origin);
  AssetResponse r;
  r.allow_origin = std::string(origin);
  for (const std::string& key : asset_candidate_keys(path)) {
    auto bytes = table.get(key);
    if (!bytes) continue;  // missing, or a stream that does not decompress
    // The body must be filled before the type is chosen, because sniffing reads r.body.
    r.body = ends_with(key, ".html") ? text::to_valid_utf8(*bytes) : std::move(*bytes);
    // The request path is passed, not the key: for "settings" answered by "/settings.html", the
    // bytes decide, or else the "text/html" fallback.
    r.content_type = asset_content_type(path, r.body);
    r.key = key;
    return r;
  }
  // Reached only when "/index.html" could not be delivered either. allow_origin is already set, so
  // this answer carries it too.
  r.status = 500;
  r.content_type = "text/plain";
  r.body = "asset not found: " + path;
  return r;
}

}  // namespace tavlin::config
