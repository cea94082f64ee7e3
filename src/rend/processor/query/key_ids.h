#pragma once
// Dense ids in first-seen order for key texts and for pairs of ids: the hash
// maps behind grouping, pivot keys and distinct counts. Ids are uint32 (a
// table never has 2^32 rows), texts are copied into an arena of their own.
// All of it is counted: it grows with the distinct keys.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"

namespace tavlin::processor {

class TextIds {
 public:
  explicit TextIds(size_t expected = 0);
  // The id of `s`, adding it when new.
  uint32_t intern(std::string_view s);
  size_t size() const { return texts_.size(); }
  std::string_view text(uint32_t id) const { return texts_[id]; }

 private:
  const char* store(std::string_view s);
  void grow();

  // id + 1 in the low half, 0 when free; the high half of the text's hash
  // in the high half, so that most other texts are passed over unread.
  CountedVector<uint64_t> slots_;
  CountedVector<size_t> hashes_;  // per id
  CountedVector<std::string_view> texts_;
  std::vector<CountedVector<char>> blocks_;
  size_t block_left_ = 0;
  char* block_pos_ = nullptr;
};

class PairIds {
 public:
  explicit PairIds(size_t expected = 0);
  uint32_t intern(uint32_t a, uint32_t b);
  // The id of the pair, or UINT32_MAX when it was never interned.
  uint32_t find(uint32_t a, uint32_t b) const;
  size_t size() const { return keys_.size(); }
  // The two ids of pair `id`.
  uint32_t first(uint32_t id) const { return static_cast<uint32_t>(keys_[id] >> 32); }
  uint32_t second(uint32_t id) const { return static_cast<uint32_t>(keys_[id]); }

 private:
  // The slot holding `key`, or the free slot where it would go.
  size_t probe(uint64_t key) const;
  void grow();

  CountedVector<uint32_t> slots_;
  CountedVector<uint64_t> keys_;
};

// A set of (slot, id) pairs: a bitmap over slots x ids while that stays
// small (distinct counts of few groups and texts), else a hash set.
class PairSet {
 public:
  // Adds the pair; true when it was not in the set.
  bool insert(uint32_t slot, uint32_t id);

 private:
  void widen(uint32_t id);
  void to_hash();

  bool dense_ = true;
  CountedVector<uint64_t> bits_;
  size_t id_cap_ = 64;  // bits per slot, a power of two
  size_t slot_cap_ = 0;
  PairIds hash_;
};

}  // namespace tavlin::processor
