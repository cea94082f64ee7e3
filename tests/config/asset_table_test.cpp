/*
 * Checks how a request address ends up as a file from the compressed asset table: the address
 * becomes a path, the path a list of candidate keys, and the first key found supplies the body,
 * whose bytes and request path then decide the content type. Two kinds of table are used:
 * generated ones, whose contents are compared with the exported files on disk, and small
 * hand-built ones for damaged streams and empty tables. The helpers compress and file_text supply
 * the streams and the expected bytes.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/asset_serve.h"
#include "config/asset_table.h"
#include "config/embedded_assets.h"

namespace tavlin::config {
// The declaration has to stay in tavlin::config and outside the unnamed namespace, or it would
// name a different function from the generated one and fail to link.
AssetTable test_export_asset_table();  // tests/data/fend-export, generated
}

using namespace tavlin::config;

namespace {

std::string compress(const std::string& s) {
  // The bound from the library plus 16 spare bytes gives the encoder enough room for the whole
  // stream.
  std::string out(BrotliEncoderMaxCompressedSize(s.size()) + 16, '\0');
  // n goes in as the buffer's capacity and comes back as the length used.
  size_t n = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const uint8_t*>(s.data()), &n,
                                    reinterpret_cast<uint8_t*>(out.data())));
  // Without this cut the unused zero bytes would follow the stream, and a stream with anything
  // after its end counts as missing, as a test below shows.
  out.resize(n);
  return out;
}

// Returns the raw bytes of an exported file; rel has no leading slash. A missing file records a
// failure and gives an empty string, since gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::string file_text(const std::string& rel) {
  std::FILE* f = std::fopen((std::string(TAVLIN_TESTDATA) + "/fend-export/" + rel).c_str(), "rb");
  EXPECT_TRUE(f) << rel;
  std::string s;
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

TEST(AssetServe, RequestsFindTheirFilesWithFallbacks) {
  const AssetTable t = test_export_asset_table();
  // "manual" is found at its third candidate, /manual/index.html, and "404" at its second,
  // /404.html. When no candidate matches, the start page is served with status 200, which is also
  // what a wrong letter case, a doubled trailing slash or a foreign host gets. "localhostevil"
  // shows that the host must match whole and not as a prefix.
  struct Case {
    const char* url;
    const char* key;
    const char* type;
  } cases[] = {
      {"tavlin://localhost", "/index.html", "text/html"},
      {"tavlin://localhost/", "/index.html", "text/html"},
      {"tavlin://localhost/manual", "/manual/index.html", "text/html"},
      {"tavlin://localhost/manual/", "/manual/index.html", "text/html"},
      {"tavlin://localhost/404", "/404.html", "text/html"},
      {"tavlin://localhost/nothing-here", "/index.html", "text/html"},
      {"tavlin://localhost/missing.js", "/index.html", "text/html"},
      {"tavlin://localhost/index.txt?x=1#top", "/index.txt", "text/plain"},
      {"tavlin://localhost/manual/index.txt?_rsc=abc", "/manual/index.txt", "text/plain"},
      {"tavlin://localhost/manual%2Findex.html", "/manual/index.html", "text/html"},
      {"tavlin://localhost/manual//", "/index.html", "text/html"},
      {"tavlin://localhost/Index.html", "/index.html", "text/html"},
      {"tavlin://localhost/_next/static/chunks/main-0123456789abcdef.js",
       "/_next/static/chunks/main-0123456789abcdef.js", "text/javascript"},
      {"tavlin://localhost/_next/static/css/0123456789abcdef.css",
       "/_next/static/css/0123456789abcdef.css", "text/css"},
      {"tavlin://localhost/_next/static/media/0123456789abcdef-s.woff2",
       "/_next/static/media/0123456789abcdef-s.woff2", "application/font-woff"},
      {"tavlin://localhost/file.svg", "/file.svg", "image/svg+xml"},
      {"https://example.com/manual", "/index.html", "text/html"},
      {"tavlin://localhostevil/manual", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const AssetResponse r = serve_asset(t, c.url);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(r.key, c.key) << c.url;
    EXPECT_EQ(r.content_type, c.type) << c.url;
    EXPECT_EQ(r.allow_origin, "tavlin://localhost") << c.url;
    // substr(1) drops the key's leading slash because file_text adds its own. Comparing with the
    // file on disk proves that decompression gives back the exported bytes.
    EXPECT_EQ(r.body, file_text(std::string(c.key).substr(1))) << c.url;
  }
}

TEST(AssetServe, RequestPathAndCandidates) {
  // Query and fragment are cut off, the escape is decoded and the trailing slash goes, leaving "a
  // b".
  EXPECT_EQ(asset_request_path("tavlin://localhost/a%20b/?q#f"), "a b");
  // A lone FF byte is not UTF-8, so it is replaced by U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(asset_request_path("tavlin://localhost/%FF"), "\xEF\xBF\xBD");
  // Just one leading slash is removed; the second belongs to the path.
  EXPECT_EQ(asset_request_path("tavlin://localhost//x"), "/x");
  EXPECT_EQ(asset_candidate_keys("manual"),
            (std::vector<std::string>{"/manual", "/manual.html", "/manual/index.html", "/index.html"}));
  // A path that already starts with a slash does not get another one.
  EXPECT_EQ(asset_candidate_keys("/x")[0], "/x");
}

TEST(AssetServe, ContentTypeComesFromBytesThenRequestPath) {
  // Recognised bytes win over the extension, so a .js path holding a page is text/html, while .svg
  // keeps its own type even then. The tag must be complete: "<htmlx>" falls back to the extension.
  // Extensions are case-sensitive, and an unknown or missing one gives text/html, as "a.JS" and
  // "noext" show.
  struct Case {
    const char* path;
    const char* bytes;
    const char* type;
  } cases[] = {
      {"a.js", "  \n<!doctype html><html>", "text/html"},
      {"a.js", "<html>", "text/html"},
      {"a.js", "<htmlx>", "text/javascript"},
      {"a.js", "<!--x-->", "text/javascript"},
      {"a.js", "<!-- x -->", "text/html"},
      {"a.svg", "<html>", "image/svg+xml"},
      {"a.txt", "wOFF....", "application/font-woff"},
      {"a.css", "x", "text/css"},
      {"a.less", "x", "text/css"},
      {"a.csv", "x", "text/csv"},
      {"a.ico", "x", "image/vnd.microsoft.icon"},
      {"a.mjs", "x", "text/javascript"},
      {"a.json", "{}", "application/json"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.mp4", "x", "video/mp4"},
      {"a.bin", "x", "application/octet-stream"},
      {"a.rtf", "x", "application/rtf"},
      {"a.txt", "x", "text/plain"},
      {"a.woff2", "x", "text/html"},
      {"a.JS", "x", "text/html"},
      {"noext", "x", "text/html"},
      {"a.png", "\x89PNG\r\n\x1a\n", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_content_type(c.path, c.bytes), c.type) << c.path;
}

TEST(AssetTable, SharedFilesReturnEqualBytesFromOneStream) {
  const AssetTable t = test_export_asset_table();
  const AssetEntry* a = t.find("/404.html");
  const AssetEntry* b = t.find("/404/index.html");
  const AssetEntry* c = t.find("/_not-found/index.html");
  ASSERT_TRUE(a && b && c);
  // Equal addresses mean that the duplicates share one compressed stream instead of storing it
  // three times.
  EXPECT_EQ(a->data.data(), b->data.data());
  EXPECT_EQ(a->data.data(), c->data.data());
  EXPECT_EQ(t.get("/404.html"), t.get("/_not-found/index.html"));
  // Rules out the trivial case in which all entries point at the same stream.
  EXPECT_NE(t.find("/index.html")->data.data(), a->data.data());
}

TEST(AssetTable, EveryKeyFindsItsOwnSlot) {
  for (const AssetTable& t : {test_export_asset_table(), embedded_asset_table()}) {
    ASSERT_FALSE(t.entries.empty());
    EXPECT_GE(t.displacements.size(), 1u);
    for (const AssetEntry& e : t.entries) {
      // The address is compared, not the contents: a lookup that landed on another slot would fail
      // even if that entry held equal data.
      EXPECT_EQ(t.find(e.key), &e) << e.key;
      EXPECT_TRUE(t.get(e.key).has_value()) << e.key;
      // An unknown key still hashes to some slot, so the lookup must compare the stored key before
      // it answers.
      EXPECT_FALSE(t.get(std::string(e.key) + "x").has_value()) << e.key;
    }
    EXPECT_TRUE(t.get("/index.html").has_value());
    // Keys include the leading slash, and the table does not add it for the caller.
    EXPECT_FALSE(t.get("index.html").has_value());
  }
}

TEST(AssetTable, EmptyTableFindsNothingAndEveryRequestFails) {
  const AssetTable empty{};
  EXPECT_FALSE(empty.get("/index.html"));
  // With no entries even the /index.html fallback is missing, which is what leads to status 500.
  // The message names the path without its query, and the allowed origin is still sent.
  const AssetResponse r = serve_asset(empty, "tavlin://localhost/manual?x");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(r.allow_origin, "tavlin://localhost");
  EXPECT_EQ(r.body, "asset not found: manual");
}

TEST(AssetTable, BadStreamsCountAsMissingAndPagesAreRepaired) {
  // One entry and one displacement pair: every key hashes to slot 0.
  const std::string page = compress("<!DOCTYPE html><p>caf\xE9</p>");
  const std::string good = compress("hello");
  const Displacement d[] = {{0, 0}};
  // The cases are a stream cut by one byte, one with an extra byte after its end, a single stray
  // byte and no bytes at all. None may yield partial text: get gives nothing and the request fails
  // with 500.
  for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", std::string("\x0b"),
                                 std::string()}) {
    const AssetEntry e[] = {{"/index.html", bad}};
    const AssetTable t{d, e, 7};
    EXPECT_FALSE(t.get("/index.html"));
    EXPECT_EQ(serve_asset(t, "tavlin://localhost/").status, 500);
  }
  const AssetEntry e[] = {{"/index.html", page}};
  const AssetTable t{d, e, 7};
  const AssetResponse r = serve_asset(t, "tavlin://localhost/");
  EXPECT_EQ(r.status, 200);
  // The lone E9 byte is not valid UTF-8 before "<", so it becomes U+FFFD while the rest of the
  // page is kept.
  EXPECT_EQ(r.body, "<!DOCTYPE html><p>caf\xEF\xBF\xBD</p>");
  EXPECT_EQ(r.content_type, "text/html");
}

TEST(AssetTable, LargeFilesDecompressAcrossChunks) {
  std::string big;
  // The largest product, 99999 * 7919 = 791892081, fits in a 32-bit int. The letters repeat every
  // 26 steps, so the text compresses very well, and a small input has to expand to 100000 bytes.
  for (int i = 0; i < 100000; ++i) big += char('a' + (i * 7919) % 26);
  const std::string z = compress(big);
  EXPECT_EQ(brotli_decompress(z), big);
}

}  // namespace
