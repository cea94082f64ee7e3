#pragma once
// SipHash-c-d (Aumasson and Bernstein) with the number of compression and
// finalisation rounds as parameters. The asset table hashes its keys with the
// 1-3 variant in its 128-bit form; the build tool and the run-time lookup share
// this code so that both place every key in the same slot.
#include <cstdint>
#include <string_view>

namespace tavlin::config {

struct SipHash128 {
  uint64_t h1 = 0;  // first output word
  uint64_t h2 = 0;  // second output word
  bool operator==(const SipHash128&) const = default;
};

uint64_t siphash64(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes);
SipHash128 siphash128(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::string_view bytes);

}  // namespace tavlin::config
