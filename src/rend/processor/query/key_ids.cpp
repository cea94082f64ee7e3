/*
 * Interns texts and id pairs through open-addressing hash tables with linear probing. An id is an
 * index into dense arrays, and a slot holds id + 1, so 0 marks a free slot. An insert that leaves
 * a table more than half full doubles it, rebuilding the slots from the dense arrays, so ids never
 * change. The pair set starts as a bitmap and moves its pairs once into such a hash table when the
 * bitmap would get too large.
 */
#include "processor/query/key_ids.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavlin::processor {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

// A power of two, so that `hash & mask` gives a slot, and at least twice `expected`: 100 gives 256
// slots, which take 128 entries before growing.
size_t capacity_for(size_t expected) {
  size_t want = expected < 8 ? 16 : expected * 2;
  return std::bit_ceil(want);
}

// Spreads every bit of a pair key over the low bits; masking the raw key would send all pairs with
// the same second id to the same slot.
uint64_t mix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// A fast hash of short texts: 8-byte words folded by multiply and shift,
// finished with mix64 so that the low bits (the table index) are well mixed.
size_t hash_text(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    // The last 1 to 7 bytes in one word from whole loads: a byte-wise copy
    // into a word in memory would stall the multiply on its reload.
    uint64_t w;
    // The two loads overlap below 8 bytes: for n = 5 they read bytes 0-3 and 1-4. For n = 1 the
    // same byte is read three times; the length in the seed still sets "a" apart from "aaa".
    if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      w = a | (static_cast<uint64_t>(b) << 32);
    } else {
      w = static_cast<uint8_t>(p[0]) | (static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8) |
          (static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16);
    }
    h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
  }
  return static_cast<size_t>(mix64(h));
}

// Equal bytes; texts of 8 to 16 bytes compared by two overlapping words.
bool same_text(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
}

uint64_t text_slot(size_t hash, uint32_t id) { return (static_cast<uint64_t>(hash) & 0xFFFFFFFF00000000ULL) | (id + 1ULL); }

}  // namespace

TextIds::TextIds(size_t expected) : slots_(capacity_for(expected), 0) {
  hashes_.reserve(expected);
  texts_.reserve(expected);
}

// Ids keep views into the blocks, so a block is never resized once made. A text above 16 KiB gets
// a block of its own and leaves the current shared block in use; thus less than 16 KiB is given up
// when a shared block is replaced.
const char* TextIds::store(std::string_view s) {
  if (s.empty()) return "";
  if (s.size() > kBlockSize / 4) {
    blocks_.emplace_back(s.size());
    std::memcpy(blocks_.back().data(), s.data(), s.size());
    return blocks_.back().data();
  }
  if (block_left_ < s.size()) {
    blocks_.emplace_back(kBlockSize);
    block_pos_ = blocks_.back().data();
    block_left_ = kBlockSize;
  }
  char* p = block_pos_;
  std::memcpy(p, s.data(), s.size());
  block_pos_ += s.size();
  block_left_ -= s.size();
  return p;
}

void TextIds::grow() {
  CountedVector<uint64_t> slots(slots_.size() * 2, 0);
  size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < texts_.size(); ++id) {
    // The stored hashes place the ids again without reading the texts, and no comparison is needed
    // as all texts differ.
    size_t i = hashes_[id] & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = text_slot(hashes_[id], id);
  }
  slots_.swap(slots);
}

uint32_t TextIds::intern(std::string_view s) {
  const size_t h = hash_text(s);
  const uint64_t tag = static_cast<uint64_t>(h) & 0xFFFFFFFF00000000ULL;
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  // Ends because at least half of the slots are free.
  while (uint64_t slot = slots_[i]) {
    uint32_t id = static_cast<uint32_t>(slot) - 1;
    if ((slot & 0xFFFFFFFF00000000ULL) == tag && same_text(texts_[id], s)) return id;
    i = (i + 1) & mask;
  }
  uint32_t id = static_cast<uint32_t>(texts_.size());
  texts_.emplace_back(store(s), s.size());
  hashes_.push_back(h);
  // Must come before grow(), since i is a position in the present table.
  slots_[i] = text_slot(h, id);
  if (texts_.size() * 2 > slots_.size()) grow();
  return id;
}

PairIds::PairIds(size_t expected) : slots_(capacity_for(expected), 0) { keys_.reserve(expected); }

void PairIds::grow() {
  CountedVector<uint32_t> slots(slots_.size() * 2, 0);
  size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < keys_.size(); ++id) {
    size_t i = mix64(keys_[id]) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_.swap(slots);
}

size_t PairIds::probe(uint64_t key) const {
  size_t mask = slots_.size() - 1;
  size_t i = mix64(key) & mask;
  while (slots_[i] != 0 && keys_[slots_[i] - 1] != key) i = (i + 1) & mask;
  return i;
}

uint32_t PairIds::find(uint32_t a, uint32_t b) const {
  uint32_t slot = slots_[probe((static_cast<uint64_t>(a) << 32) | b)];
  return slot == 0 ? UINT32_MAX : slot - 1;
}

uint32_t PairIds::intern(uint32_t a, uint32_t b) {
  // Order counts: (2, 5) gives 0x0000000200000005, a different key from (5, 2).
  uint64_t key = (static_cast<uint64_t>(a) << 32) | b;
  size_t i = probe(key);
  if (slots_[i] != 0) return slots_[i] - 1;
  uint32_t id = static_cast<uint32_t>(keys_.size());
  keys_.push_back(key);
  slots_[i] = id + 1;
  if (keys_.size() * 2 > slots_.size()) grow();
  return id;
}

namespace {
constexpr size_t kDenseMaxBits = size_t{1} << 26;  // 8 MiB of bitmap
}  // namespace

// Each slot owns a run of id_cap_ / 64 words, so a larger id_cap_ moves every run. For id 130 the
// capacity goes from 64 to 256, and slot 1's run moves from word 1 to word 4.
void PairSet::widen(uint32_t id) {
  size_t cap = id_cap_;
  while (cap <= id) cap *= 2;
  CountedVector<uint64_t> bits(slot_cap_ * (cap / 64), 0);
  for (size_t s = 0; s < slot_cap_; ++s)
    std::copy_n(bits_.begin() + static_cast<ptrdiff_t>(s * (id_cap_ / 64)), id_cap_ / 64,
                bits.begin() + static_cast<ptrdiff_t>(s * (cap / 64)));
  bits_.swap(bits);
  id_cap_ = cap;
}

void PairSet::to_hash() {
  for (size_t s = 0; s < slot_cap_; ++s) {
    for (size_t w = 0; w < id_cap_ / 64; ++w) {
      uint64_t word = bits_[s * (id_cap_ / 64) + w];
      while (word) {
        int b = std::countr_zero(word);
        hash_.intern(static_cast<uint32_t>(s), static_cast<uint32_t>(w * 64 + static_cast<size_t>(b)));
        // Clears the lowest set bit, so the loop runs once per stored id.
        word &= word - 1;
      }
    }
  }
  bits_ = {};
  dense_ = false;
}

bool PairSet::insert(uint32_t slot, uint32_t id) {
  if (dense_) {
    size_t slots = slot >= slot_cap_ ? std::max<size_t>(slot + 1, slot_cap_ * 2) : slot_cap_;
    size_t ids = id_cap_;
    while (ids <= id) ids *= 2;
    // Sizes are checked before anything is allocated: 1024 slots by 65536 ids still fit, and
    // doubling either one switches to the hash.
    if (slots * ids > kDenseMaxBits) {
      to_hash();
    } else {
      // Widening comes first: it copies slot_cap_ runs of the old width, and the resize then only
      // appends zeroed runs of the final width.
      if (ids != id_cap_) widen(id);
      if (slots != slot_cap_) {
        slot_cap_ = slots;
        bits_.resize(slot_cap_ * (id_cap_ / 64), 0);
      }
      uint64_t& word = bits_[slot * (id_cap_ / 64) + id / 64];
      uint64_t mask = uint64_t{1} << (id % 64);
      if (word & mask) return false;
      word |= mask;
      return true;
    }
  }
  // Also reached right after to_hash(), so the pair that did not fit is added here; a grown size
  // means it was new.
  size_t before = hash_.size();
  hash_.intern(slot, id);
  return hash_.size() != before;
}

}  // namespace tavlin::processor
