/*
 * Looks up a key in a perfect-hash table and unpacks its file. The key's hash picks a
 * displacement, the displacement and the rest of the hash pick one slot, and the key stored there
 * is compared before its stream is decompressed. A lookup therefore probes a single entry, and
 * each successful get returns a fresh buffer.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "config/siphash.h"

namespace tavlin::config {

KeyHash hash_asset_key(std::string_view key, uint64_t hash_key) {
  // The upper half of h1 selects the bucket, its lower half and the lower half of h2 place the
  // slot; the upper half of h2 is dropped.
  const SipHash128 h = siphash128(1, 3, 0, hash_key, key);
  return KeyHash{uint32_t(h.h1 >> 32), uint32_t(h.h1), uint32_t(h.h2)};
}

uint32_t asset_slot(const KeyHash& h, const Displacement& d, uint32_t n) {
  // With d1 = 2, d2 = 3, f1 = 5, f2 = 4 and n = 8 the sum is 3 + 10 + 4 = 17, so the slot is 1.
  const uint32_t mixed = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32
  return mixed % n;
}

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> dec(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!dec) return std::nullopt;
  std::string out;
  out.reserve(compressed.size());
  constexpr size_t kChunk = 4096;
  uint8_t buf[kChunk];
  size_t pos = 0;
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    const size_t take = std::min(kChunk, compressed.size() - pos);
    size_t avail_in = take;
    const uint8_t* next_in = reinterpret_cast<const uint8_t*>(compressed.data()) + pos;
    // The inner loop empties the decoder through buf until it stops asking for room; only then is
    // more input offered.
    do {
      size_t avail_out = kChunk;
      uint8_t* next_out = buf;
      r = BrotliDecoderDecompressStream(dec.get(), &avail_in, &next_in, &avail_out, &next_out,
                                        nullptr);
      out.append(reinterpret_cast<const char*>(buf), kChunk - avail_out);
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Advances by what the decoder consumed, which may be less than was offered when the stream
    // ends inside the chunk.
    pos += take - avail_in;
    if (r == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) break;
    // Needs more input: none left means a truncated stream.
    if (pos >= compressed.size()) return std::nullopt;
  }
  if (pos != compressed.size()) return std::nullopt;  // bytes after the stream's end
  return out;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  // Also keeps the two remainders below from dividing by zero.
  if (displacements.empty() || entries.empty()) return nullptr;
  const KeyHash h = hash_asset_key(key, hash_key);
  const Displacement& d = displacements[h.g % displacements.size()];
  const AssetEntry& e = entries[asset_slot(h, d, uint32_t(entries.size()))];
  // A key outside the table still hashes to some slot, so only this comparison tells a hit from a
  // miss.
  return e.key == key ? &e : nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress(e->data);
}

}  // namespace tavlin::config
