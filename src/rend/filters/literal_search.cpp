#include "filters/literal_search.h"

#include <algorithm>
#include <string_view>

#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// Largest dense table (states x classes); above it the sparse form is used.
constexpr size_t kDenseLimit = size_t{1} << 22;

// The trie while it is built: children as sibling lists in flat arrays (a few
// bytes per node, so long term lists stay small). Node 0 is the root and is
// never a child, so 0 also means "none".
struct Trie {
  std::vector<uint32_t> first_child{0}, next_sibling{0};
  std::vector<uint8_t> label{0}, accept{0};

  uint32_t child(uint32_t s, uint8_t c) const {
    for (uint32_t x = first_child[s]; x != 0; x = next_sibling[x])
      if (label[x] == c) return x;
    return 0;
  }
  uint32_t add_child(uint32_t s, uint8_t c) {
    const auto x = static_cast<uint32_t>(label.size());
    first_child.push_back(0);
    next_sibling.push_back(first_child[s]);
    label.push_back(c);
    accept.push_back(0);
    first_child[s] = x;
    return x;
  }
};

}  // namespace

ContainsMatcher::ContainsMatcher(const std::vector<std::string>& terms) {
  std::vector<std::string> folded;
  for (const auto& t : terms)
    if (!t.empty()) folded.push_back(fold_case(t));
  if (folded.empty()) return;
  empty_ = false;

  bool used[256] = {};
  for (const auto& f : folded)
    for (unsigned char b : f) used[b] = true;
  for (int b = 0; b < 256; ++b)
    if (used[b]) cls_[b] = static_cast<uint8_t>(ncls_++);
  // Folded terms hold no ASCII capitals; let ASCII input skip folding.
  for (int b = 'A'; b <= 'Z'; ++b) cls_[b] = cls_[b + 32];

  Trie trie;
  for (const auto& f : folded) {
    uint32_t s = 0;
    for (unsigned char b : f) {
      const uint8_t c = cls_[b];
      uint32_t nx = trie.child(s, c);
      s = nx != 0 ? nx : trie.add_child(s, c);
    }
    trie.accept[s] = 1;
  }
  folded.clear();
  folded.shrink_to_fit();

  // Failure links in breadth-first order; acceptance is inherited along them.
  const size_t n = trie.label.size();
  fail_.assign(n, 0);
  std::vector<uint32_t> order;
  order.reserve(n);
  order.push_back(0);
  for (size_t qi = 0; qi < order.size(); ++qi) {
    const uint32_t s = order[qi];
    for (uint32_t x = trie.first_child[s]; x != 0; x = trie.next_sibling[x]) {
      if (s != 0) {
        for (uint32_t f = fail_[s];; f = fail_[f]) {
          if (uint32_t g = trie.child(f, trie.label[x])) {
            fail_[x] = g;
            break;
          }
          if (f == 0) break;
        }
      }
      if (trie.accept[fail_[x]]) trie.accept[x] = 1;
      order.push_back(x);
    }
  }
  accept_ = std::move(trie.accept);

  if (n * ncls_ <= kDenseLimit) {
    dense_ = true;
    delta_.assign(n * ncls_, 0);
    for (uint32_t s : order) {
      for (uint32_t c = 0; c < ncls_; ++c) {
        uint32_t g = trie.child(s, static_cast<uint8_t>(c));
        if (g == 0 && s != 0) g = delta_[fail_[s] * ncls_ + c];
        delta_[s * ncls_ + c] = g;
      }
    }
    fail_.clear();
    fail_.shrink_to_fit();
  } else {
    edge_begin_.resize(n + 1);
    std::vector<std::pair<uint8_t, uint32_t>> kids;
    for (size_t i = 0; i < n; ++i) {
      edge_begin_[i] = static_cast<uint32_t>(edge_cls_.size());
      kids.clear();
      for (uint32_t x = trie.first_child[i]; x != 0; x = trie.next_sibling[x]) kids.emplace_back(trie.label[x], x);
      std::sort(kids.begin(), kids.end());
      for (const auto& [c, child] : kids) {
        edge_cls_.push_back(c);
        edge_to_.push_back(child);
      }
    }
    edge_begin_[n] = static_cast<uint32_t>(edge_cls_.size());
  }
}

bool ContainsMatcher::run_dense(std::string_view bytes) const {
  uint32_t s = 0;
  const uint32_t* d = delta_.data();
  const uint8_t* acc = accept_.data();
  for (unsigned char b : bytes) {
    s = d[s * ncls_ + cls_[b]];
    if (acc[s]) return true;
  }
  return false;
}

bool ContainsMatcher::run_sparse(std::string_view bytes) const {
  uint32_t s = 0;
  for (unsigned char b : bytes) {
    const uint8_t c = cls_[b];
    while (true) {
      const uint8_t* first = edge_cls_.data() + edge_begin_[s];
      const uint8_t* last = edge_cls_.data() + edge_begin_[s + 1];
      const uint8_t* it = std::lower_bound(first, last, c);
      if (it != last && *it == c) {
        s = edge_to_[edge_begin_[s] + static_cast<uint32_t>(it - first)];
        break;
      }
      if (s == 0) break;
      s = fail_[s];
    }
    if (accept_[s]) return true;
  }
  return false;
}

bool ContainsMatcher::matches(std::string_view text) {
  if (empty_) return false;
  if (is_ascii(text)) {
    // An ASCII text can only hold ASCII terms; capitals fold through the classes.
    return run(text);
  }
  fold_into(text, folded_);
  return run(folded_);
}

}  // namespace tavlin::filters
