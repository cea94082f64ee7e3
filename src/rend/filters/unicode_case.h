#pragma once
// Unicode letter case for the text filters: full lower-casing (a character may
// become several) and simple case folding (one code point to one), both on
// UTF-8 with an ASCII fast path. Never locale-dependent.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::filters {

// Full Unicode lower-case mapping with the root locale (U+0130 becomes
// "i" + U+0307; a final capital sigma becomes final sigma).
std::string to_lower(std::string_view s);
// Same, written into `out` (cleared first); lets callers reuse one buffer.
void lower_into(std::string_view s, std::string& out);

// True when every byte is ASCII.
bool is_ascii(std::string_view s);

// Simple case folding, code point by code point (U+212A Kelvin -> "k", final
// sigma -> sigma). Bytes that are not valid UTF-8 are copied unchanged.
// `out` is cleared first. When `origin` is given it receives, for every byte of
// `out` plus one past the end, the offset in `s` where that byte's code point
// starts (the last entry is s.size()).
void fold_into(std::string_view s, std::string& out, std::vector<uint32_t>* origin = nullptr);
std::string fold_case(std::string_view s);

}  // namespace tavlin::filters
