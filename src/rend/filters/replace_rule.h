#pragma once
// One "replace" rule: an old text matched literally without regard to letter
// case (simple case folding), every non-overlapping match from left to right
// replaced by a new text in which "$" starts a group reference.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::filters {

class ReplaceRule {
 public:
  ReplaceRule(std::string_view old_text, std::string_view new_text);

  // Writes `in` with the rule applied into `out` (cleared first). Returns false,
  // leaving `out` unspecified, when the result would be longer than `limit` bytes.
  bool apply(std::string_view in, std::string& out, size_t limit);

 private:
  // The new text after "$" expansion: literal pieces, and places where the
  // whole match goes ("$0", "${0}"). References to other groups insert nothing.
  struct Piece {
    bool whole_match;
    std::string text;
  };

  std::string folded_old_;
  std::vector<Piece> pieces_;
  std::string folded_;
  std::vector<uint32_t> origin_;
};

}  // namespace tavlin::filters
