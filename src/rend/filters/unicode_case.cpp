/*
 * Lower-cases or case-folds UTF-8 text into a buffer that the caller can reuse. Both ways first
 * test whether the text is all ASCII and, if so, change letters byte by byte. Otherwise
 * lower-casing hands the text to ICU in large chunks, while folding goes one code point at a time
 * so that it can record where each output byte came from. The functions that return a string only
 * wrap the ones that fill a buffer.
 */
#include "filters/unicode_case.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "base/text.h"

namespace tavlin::filters {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

const UCaseMap* root_case_map() {
  // The static is set up once even when threads race to it, and a throw leaves it unset so that
  // the next call tries again. The map is not closed here and is shared from then on.
  static const UCaseMap* map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("", 0, &status);
    if (U_FAILURE(status) || m == nullptr) throw std::runtime_error("ICU case map unavailable");
    return m;
  }();
  return map;
}

// ICU takes int32 lengths: longer texts are cut at code point boundaries.
constexpr size_t kChunk = size_t{1} << 26;

void icu_lower_append(std::string_view s, std::string& out) {
  const UCaseMap* map = root_case_map();
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.size();
    if (end - pos > kChunk) {
      end = pos + kChunk;
      // Step back to a lead byte (at most three continuation bytes).
      for (int k = 0; k < 3 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80; ++k) --end;
    }
    // A chunk is at most 2^26 bytes, so neither this cast nor the one for `cap`, about 1.5 times
    // as much, can overflow an int32.
    const int32_t in_len = static_cast<int32_t>(end - pos);
    size_t base = out.size();
    // Lower-casing grows UTF-8 by at most half (U+0130: 2 bytes -> 3).
    size_t cap = static_cast<size_t>(in_len) + static_cast<size_t>(in_len) / 2 + 16;
    out.resize(base + cap);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucasemap_utf8ToLower(map, out.data() + base, static_cast<int32_t>(cap),
                                     s.data() + pos, in_len, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU reports the length it needs, so the second call gets exactly that room.
      // The status is reset first because ICU functions return at once when handed a failure.
      out.resize(base + static_cast<size_t>(n));
      status = U_ZERO_ERROR;
      n = ucasemap_utf8ToLower(map, out.data() + base, n, s.data() + pos, in_len, &status);
    }
    if (U_FAILURE(status)) {
      if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
      // Not expected for any input (ill-formed bytes are copied); keep the text.
      out.resize(base);
      out.append(s.data() + pos, end - pos);
    } else {
      out.resize(base + static_cast<size_t>(n));
    }
    pos = end;
  }
}

}  // namespace

bool is_ascii(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // Eight bytes are tested at once for a set top bit. memcpy allows any alignment, and byte
    // order does not matter to the mask.
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

void lower_into(std::string_view s, std::string& out) {
  // `s` must not view `out` itself, whose bytes are overwritten from here on.
  out.clear();
  if (is_ascii(s)) {
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = ascii_lower(s[i]);
    return;
  }
  icu_lower_append(s, out);
}

std::string to_lower(std::string_view s) {
  std::string out;
  lower_into(s, out);
  return out;
}

void fold_into(std::string_view s, std::string& out, std::vector<uint32_t>* origin) {
  out.clear();
  if (origin) origin->clear();
  if (is_ascii(s)) {
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = ascii_lower(s[i]);
    if (origin) {
      origin->resize(s.size() + 1);
      for (size_t i = 0; i <= s.size(); ++i) (*origin)[i] = static_cast<uint32_t>(i);
    }
    return;
  }
  out.reserve(s.size());
  if (origin) origin->reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(ascii_lower(s[i]));
      ++i;
    } else {
      char32_t cp = text::next_code_point(s, i);
      // One byte consumed marks an invalid byte; a real U+FFFD takes three bytes and goes through
      // folding.
      if (cp == 0xFFFD && i == start + 1) {
        out.push_back(s[start]);  // an invalid byte stays as it is
      } else {
        text::append_utf8(out, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp),
                                                                U_FOLD_CASE_DEFAULT)));
      }
    }
    // Gives all bytes just appended the same offset. A Kelvin sign at offset 5 becomes the single
    // byte "k" with origin 5, and the next code point has origin 8.
    if (origin) origin->resize(out.size(), static_cast<uint32_t>(start));
  }
  if (origin) origin->push_back(static_cast<uint32_t>(s.size()));
}

std::string fold_case(std::string_view s) {
  std::string out;
  fold_into(s, out);
  return out;
}

}  // namespace tavlin::filters
