#pragma once
// Text helpers for Office Open XML parts.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::workbook {

// Replaces each _xHHHH_ escape (four hex digits, any case) by that UTF-16
// unit's character; a surrogate pair written as two escapes becomes one
// character, a lone surrogate U+FFFD. "_x005F_" gives "_".
std::string unescape_ooxml(std::string_view s);

// A cell reference such as "B12" or "$B$12": 0-based column and row. False
// when malformed or beyond 2^24 columns / 2^32 - 1 rows.
bool parse_cell_ref(std::string_view ref, uint32_t& row, uint32_t& col);

}  // namespace tavlin::workbook
