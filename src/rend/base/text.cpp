/*
 * Decodes, encodes, trims and repairs UTF-8. valid_seq_len alone decides what is well formed, and
 * the readers here rest on it, so they agree that a broken byte stands by itself and that reading
 * resumes at the next one. Decoding such a byte yields U+FFFD. The trim functions return views
 * into the caller's text, which must outlive them.
 */
#include "base/text.h"

namespace tavlin::text {

// U+200B and U+FEFF are not in the set, so trimming leaves them in place.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Length of a valid UTF-8 sequence starting at s[i], or 0 when invalid.
size_t valid_seq_len(std::string_view s, size_t i) {
  // Plain char may be signed, which would break the range tests below. The caller must pass i <
  // s.size().
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n = s.size() - i;
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms and 80 to BF are continuation bytes, so they all
  // fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) return (n >= 2 && (b(i + 1) & 0xC0) == 0x80) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3) return 0;
    unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
    if (c == 0xED && c1 > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4) return 0;
    unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && c1 < 0x90) return 0;
    // F4 90 and up would lie beyond U+10FFFF.
    if (c == 0xF4 && c1 > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

// Needs i < s.size(). It moves i forward by at least one byte even on broken input, so loops built
// on it end.
char32_t next_code_point(std::string_view s, size_t& i) {
  size_t n = valid_seq_len(s, i);
  auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  char32_t cp;
  switch (n) {
    case 1: cp = b(i); break;
    case 2: cp = ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F); break;
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    case 3: cp = ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F); break;
    case 4:
      cp = ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
           (b(i + 3) & 0x3F);
      break;
    default:
      // A broken byte moves i by 1, a real U+FFFD in the text by 3, so a caller can tell them
      // apart.
      i += 1;
      return 0xFFFD;
  }
  i += n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past the last code point have no UTF-8 form; replacing them keeps the
  // output valid.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c >= 0x09 && c <= 0x0D) || c == 0x20) {
        ++i;
        continue;
      }
      break;
    }
    size_t j = i;
    char32_t cp = next_code_point(s, j);
    if (!is_white_space(cp) || (cp == 0xFFFD && j == i + 1)) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    unsigned char c = static_cast<unsigned char>(s[end - 1]);
    if (c < 0x80) {
      if ((c >= 0x09 && c <= 0x0D) || c == 0x20) {
        --end;
        continue;
      }
      break;
    }
    // Step back to the lead byte (at most 3 continuation bytes).
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t j = start;
    char32_t cp = next_code_point(s, j);
    // The sequence must end exactly at `end`. With C2 A0 80 the step back reaches C2, but decoding
    // stops after A0, so the stray 80 stays and so does the space before it.
    if (j != end || !is_white_space(cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // ASCII fast path, 8 bytes at a time.
    while (i + 8 <= s.size()) {
      uint64_t w;
      __builtin_memcpy(&w, s.data() + i, 8);
      // The mask holds the top bit of each byte, so one non-ASCII byte among the eight sends the
      // block to the slower check.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The fast loop may have used up the text, and valid_seq_len reads s[i] without a check.
    if (i >= s.size()) break;
    size_t n = valid_seq_len(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // Each replaced byte grows the text by two, so this covers four of them before the string has to
  // grow.
  out.reserve(s.size() + 8);
  size_t i = 0;
  while (i < s.size()) {
    size_t n = valid_seq_len(s, i);
    if (n == 0) {
      // One U+FFFD for each broken byte: E2 82 followed by "A" gives two of them, then "A".
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  return out;
}

// A broken byte counts as one, so the result equals the count for to_valid_utf8(s).
size_t code_point_count(std::string_view s) {
  size_t count = 0, i = 0;
  while (i < s.size()) {
    next_code_point(s, i);
    ++count;
  }
  return count;
}

}  // namespace tavlin::text
