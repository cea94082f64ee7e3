/*
 * Computes keyed 64-bit and 128-bit hashes over a state of four words. Both public functions let
 * absorb mix in key and message, then alter one state word, run the finalisation rounds and fold
 * the state into an output word.
 */
#include "config/siphash.h"

namespace tavlin::config {
namespace {

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Assembles the word byte by byte, so the result does not depend on the machine's byte order; n
// must not exceed 8.
inline uint64_t load_le(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Initialisation and compression; the caller finalises.
State absorb(int c_rounds, uint64_t k0, uint64_t k1, std::string_view bytes, bool wide) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const size_t full = n - n % 8;
  for (size_t i = 0; i < full; i += 8) {
    const uint64_t m = load_le(p + i, 8);
    s.v3 ^= m;
    s.rounds(c_rounds);
    s.v0 ^= m;
  }
  // Absorbed even for empty input: length modulo 256 in the top byte, the 0 to 7 leftover bytes
  // below. Ten bytes give one full block, then 10 << 56 combined with the last two bytes.
  const uint64_t last = (uint64_t(n & 0xff) << 56) | load_le(p + full, n % 8);
  s.v3 ^= last;
  s.rounds(c_rounds);
  s.v0 ^= last;
  return s;
}

}  // namespace

uint64_t siphash64(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes) {
  State s = absorb(c_rounds, k0, k1, bytes, false);
  s.v2 ^= 0xff;
  s.rounds(d_rounds);
  return s.fold();
}

SipHash128 siphash128(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes) {
  State s = absorb(c_rounds, k0, k1, bytes, true);
  s.v2 ^= 0xee;
  s.rounds(d_rounds);
  SipHash128 out;
  out.h1 = s.fold();
  // The second word continues from the state that produced the first.
  s.v1 ^= 0xdd;
  s.rounds(d_rounds);
  out.h2 = s.fold();
  return out;
}

}  // namespace tavlin::config
