#pragma once
// Text helpers shared by the engine: Unicode white-space trimming, UTF-8
// decoding and validation. Never locale-dependent.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::text {

// True for code points with the Unicode White_Space property.
bool is_white_space(char32_t cp);

// Removes Unicode white space at both ends.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Decodes one code point at s[i]; advances i. Invalid bytes give U+FFFD and
// advance by one byte.
char32_t next_code_point(std::string_view s, size_t& i);
void append_utf8(std::string& out, char32_t cp);

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);
// Replaces every invalid sequence by U+FFFD.
std::string to_valid_utf8(std::string_view s);

// Number of code points (invalid bytes count one each).
size_t code_point_count(std::string_view s);

}  // namespace tavlin::text
