#include "filters/literal_search.h"

#include <algorithm>
#include <string_view>

#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// Largest dense table (states x classes); above it the sparse form is used.
constexpr size_t kDenseLimit = size_t{1} << 22;

struct TrieNode {
  std::vector<std::pair<uint8_t, uint32_t>> next;  // (class, child)
  bool accept = false;
};

uint32_t child_of(const TrieNode& n, uint8_t c) {
  for (const auto& e : n.next)
    if (e.first == c) return e.second;
  return 0;
}

}  // namespace

ContainsMatcher::ContainsMatcher(const std::vector<std::string>& terms) {
  std::vector<std::string> folded;
  for (const auto& t : terms) {
    if (t.empty()) continue;
    folded.push_back(fold_case(t));
    if (!is_ascii(folded.back())) has_non_ascii_term_ = true;
  }
  if (folded.empty()) return;
  empty_ = false;

  bool used[256] = {};
  for (const auto& f : folded)
    for (unsigned char b : f) used[b] = true;
  for (int b = 0; b < 256; ++b)
    if (used[b]) cls_[b] = static_cast<uint8_t>(ncls_++);
  // Folded terms hold no ASCII capitals; let ASCII input skip folding.
  for (int b = 'A'; b <= 'Z'; ++b) cls_[b] = cls_[b + 32];

  std::vector<TrieNode> trie(1);
  for (const auto& f : folded) {
    uint32_t s = 0;
    for (unsigned char b : f) {
      uint8_t c = cls_[b];
      uint32_t nx = child_of(trie[s], c);
      if (nx == 0) {
        nx = static_cast<uint32_t>(trie.size());
        trie[s].next.emplace_back(c, nx);
        trie.emplace_back();
      }
      s = nx;
    }
    trie[s].accept = true;
  }

  // Failure links in breadth-first order; acceptance is inherited along them.
  const size_t n = trie.size();
  fail_.assign(n, 0);
  std::vector<uint32_t> order;
  order.reserve(n);
  order.push_back(0);
  for (size_t qi = 0; qi < order.size(); ++qi) {
    uint32_t s = order[qi];
    for (const auto& [c, child] : trie[s].next) {
      if (s != 0) {
        uint32_t f = fail_[s];
        while (true) {
          uint32_t g = child_of(trie[f], c);
          if (g != 0) {
            fail_[child] = g;
            break;
          }
          if (f == 0) break;
          f = fail_[f];
        }
      }
      if (trie[fail_[child]].accept) trie[child].accept = true;
      order.push_back(child);
    }
  }
  accept_.resize(n);
  for (size_t i = 0; i < n; ++i) accept_[i] = trie[i].accept ? 1 : 0;

  if (n * ncls_ <= kDenseLimit) {
    dense_ = true;
    delta_.assign(n * ncls_, 0);
    for (uint32_t s : order) {
      for (uint32_t c = 0; c < ncls_; ++c) {
        uint32_t g = child_of(trie[s], static_cast<uint8_t>(c));
        if (g == 0 && s != 0) g = delta_[fail_[s] * ncls_ + c];
        delta_[s * ncls_ + c] = g;
      }
    }
    fail_.clear();
    fail_.shrink_to_fit();
  } else {
    edge_begin_.resize(n + 1);
    for (size_t i = 0; i < n; ++i) {
      edge_begin_[i] = static_cast<uint32_t>(edge_cls_.size());
      auto next = trie[i].next;
      std::sort(next.begin(), next.end());
      for (const auto& [c, child] : next) {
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
