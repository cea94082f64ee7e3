#pragma once
// Windows-1251 as the WHATWG Encoding Standard defines it: every byte maps to
// one character (0x98 gives U+0098, which some converters reject).
#include <string>
#include <string_view>

namespace tavlin::encoding {

char32_t windows1251_char(unsigned char b);
// Appends the UTF-8 form of the Windows-1251 bytes to `out`.
void append_windows1251(std::string& out, std::string_view bytes);

}  // namespace tavlin::encoding
