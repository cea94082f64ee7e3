/*
 * Decodes two notations found in workbook XML: character escapes inside text, and cell references.
 * The two public functions are independent of each other and keep no state. Malformed escapes stay
 * in the text as they are, while a malformed reference is refused.
 */
#include "workbook/ooxml_text.h"

#include <cstdint>

#include "base/text.h"

namespace tavlin::workbook {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of an escape starting at s[i] ("_xHHHH_"), or -1.
int32_t escape_at(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  int32_t v = 0;
  for (size_t k = 2; k < 6; ++k) {
    int h = hex_value(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string unescape_ooxml(std::string_view s) {
  size_t first = s.find("_x");
  if (first == std::string_view::npos) return std::string(s);
  std::string out(s.substr(0, first));
  size_t i = first;
  while (i < s.size()) {
    int32_t u = escape_at(s, i);
    if (u < 0) {
      // Not an escape: one character is copied and the scan resumes at the next, so an escape
      // right after a stray underscore is still found.
      out.push_back(s[i++]);
      continue;
    }
    i += 7;
    char32_t cp = static_cast<char32_t>(u);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // Past the end of the text escape_at gives -1, so a high surrogate in last place counts as
      // lone.
      int32_t lo = escape_at(s, i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(lo) - 0xDC00);
        i += 7;
      } else {
        cp = 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    text::append_utf8(out, cp);
  }
  return out;
}

// Letters count in base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28, so column 27 and row 11. The
// limits are tested after each character, which keeps long input from overflowing the sums. `row`
// and `col` are written only on success.
bool parse_cell_ref(std::string_view ref, uint32_t& row, uint32_t& col) {
  size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  uint64_t c = 0;
  size_t letters = 0;
  for (; i < ref.size(); ++i, ++letters) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + static_cast<uint64_t>(ch - 'A' + 1);
    if (c > (uint64_t{1} << 24)) return false;
  }
  if (letters == 0) return false;
  if (i < ref.size() && ref[i] == '$') ++i;
  uint64_t r = 0;
  size_t digits = 0;
  for (; i < ref.size(); ++i, ++digits) {
    char ch = ref[i];
    if (ch < '0' || ch > '9') return false;
    r = r * 10 + static_cast<uint64_t>(ch - '0');
    if (r > UINT32_MAX) return false;
  }
  if (digits == 0 || r == 0) return false;
  row = static_cast<uint32_t>(r - 1);
  col = static_cast<uint32_t>(c - 1);
  return true;
}

}  // namespace tavlin::workbook
