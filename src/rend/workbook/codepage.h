#pragma once
// 8-bit text of older workbooks (BIFF5 and before), decoded by the code page
// the workbook names. Windows 1252, 1251 and 1250, Mac Roman and Mac Central
// European have tables of their own (every byte maps to a character); every
// other code page with a converter in ICU goes through it (double-byte Asian
// pages, Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese, Thai, DOS and Mac
// pages, ...), with U+FFFD for bytes it cannot map; any other is read as Latin 1.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::workbook {

void append_codepage_text(std::string& out, std::string_view bytes, uint16_t codepage);

}  // namespace tavlin::workbook
