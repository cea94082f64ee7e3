#pragma once
// Case-insensitive search for literal terms (simple case folding): any of many
// terms in one pass (Aho-Corasick over folded UTF-8), with no size limit that
// could make a long term list match nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::filters {

class ContainsMatcher {
 public:
  // Empty terms are ignored; with no term left nothing matches.
  explicit ContainsMatcher(const std::vector<std::string>& terms);

  // True when one of the terms occurs in `text`, letter case aside.
  bool matches(std::string_view text);

 private:
  bool run_dense(std::string_view bytes) const;
  bool run_sparse(std::string_view bytes) const;
  bool run(std::string_view bytes) const { return dense_ ? run_dense(bytes) : run_sparse(bytes); }

  bool empty_ = true;
  // Byte classes: bytes that occur in no term share class 0. For ASCII input
  // the upper-case letters map to the class of their lower-case letter.
  uint8_t cls_[256] = {};
  uint32_t ncls_ = 1;
  // Dense automaton: next state for (state, class); accepting states flagged.
  bool dense_ = false;
  std::vector<uint32_t> delta_;
  std::vector<uint8_t> accept_;
  // Sparse trie with failure links, used when the dense table would be large.
  std::vector<uint32_t> edge_begin_;  // per state, into edge_cls_/edge_to_ (CSR)
  std::vector<uint8_t> edge_cls_;
  std::vector<uint32_t> edge_to_;
  std::vector<uint32_t> fail_;
  std::string folded_;
};

}  // namespace tavlin::filters
