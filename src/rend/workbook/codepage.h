#pragma once
// 8-bit text of older workbooks (BIFF5 and before), decoded by the code page
// the workbook names: Windows 1252, 1251 and 1250, Mac Roman and Mac Central
// European; Latin 1 for any other.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::workbook {

void append_codepage_text(std::string& out, std::string_view bytes, uint16_t codepage);

}  // namespace tavlin::workbook
