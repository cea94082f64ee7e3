#pragma once
// The front end's files, embedded at build time: a perfect-hash map from URL
// path ("/index.html") to one Brotli stream per file. Keys and bytes are
// read-only data of the program; the record only refers to them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavlin::config {

struct Displacement {
  uint32_t d1 = 0;
  uint32_t d2 = 0;
};

struct AssetEntry {
  std::string_view key;   // "/" + path inside the export, byte-exact
  std::string_view data;  // one Brotli stream; shared by keys of identical files
};

// The three 32-bit values a key's hash gives: bucket selector and two slot terms.
struct KeyHash {
  uint32_t g = 0;
  uint32_t f1 = 0;
  uint32_t f2 = 0;
};

// SipHash-1-3-128 of the key bytes with k0 = 0 and k1 = hash_key.
KeyHash hash_asset_key(std::string_view key, uint64_t hash_key);
// (d2 + f1 * d1 + f2) mod 2^32, then mod n; n > 0.
uint32_t asset_slot(const KeyHash& h, const Displacement& d, uint32_t n);

// Decompresses one Brotli stream; nothing when the stream is invalid or truncated.
std::optional<std::string> brotli_decompress(std::string_view compressed);

struct AssetTable {
  std::span<const Displacement> displacements;  // empty: the table is empty
  std::span<const AssetEntry> entries;           // in slot order
  uint64_t hash_key = 0;

  // The key's file, decompressed into a new buffer; nothing when the key is not
  // in the table or its stream does not decompress. Nothing is cached.
  std::optional<std::string> get(std::string_view key) const;
  // The entry in the key's slot when it holds exactly this key.
  const AssetEntry* find(std::string_view key) const;
};

}  // namespace tavlin::config
