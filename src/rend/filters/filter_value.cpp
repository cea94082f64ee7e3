/*
 * Cuts typed text at a separator and trims the pieces, as a list of terms or as pairs of old and
 * new text.
 */
#include "filters/filter_value.h"

#include "base/text.h"

namespace tavlin::filters {

namespace {

template <class F>
void for_each_piece(std::string_view text, char sep, F&& f) {
  size_t start = 0;
  while (true) {
    size_t cut = text.find(sep, start);
    if (cut == std::string_view::npos) {
      // The rest after the last separator is a piece even when empty, so an empty text still gives
      // one piece.
      f(text.substr(start));
      return;
    }
    f(text.substr(start, cut - start));
    start = cut + 1;
  }
}

}  // namespace

std::vector<std::string> split_trimmed(std::string_view text, char separator) {
  std::vector<std::string> out;
  for_each_piece(text, separator,
                 [&](std::string_view piece) { out.emplace_back(text::trim(piece)); });
  return out;
}

std::vector<ReplacePair> parse_replace_pairs(std::string_view text) {
  std::vector<ReplacePair> out;
  for_each_piece(text, ',', [&](std::string_view piece) {
    // The first colon divides the pair: "a: b:c" gives old text a and new text b:c.
    size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view old_text = text::trim(piece.substr(0, colon));
    if (old_text.empty()) return;
    out.push_back({std::string(old_text), std::string(text::trim(piece.substr(colon + 1)))});
  });
  return out;
}

}  // namespace tavlin::filters
