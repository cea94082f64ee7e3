#pragma once
// Builds xls workbooks byte by byte for reader tests: BIFF records, a
// workbook stream with its sheets, and a compound file around it (512-byte
// sectors, no mini stream) whose tables a test may then forge.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xls_test {

inline std::string u8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string u16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string u32(uint32_t v) { return u16(static_cast<uint16_t>(v & 0xFFFF)) + u16(static_cast<uint16_t>(v >> 16)); }
inline std::string f64(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return u32(static_cast<uint32_t>(b)) + u32(static_cast<uint32_t>(b >> 32));
}
inline void put32(std::string& s, size_t at, uint32_t v) { s.replace(at, 4, u32(v)); }

inline std::string rec(uint16_t id, const std::string& data) {
  return u16(id) + u16(static_cast<uint16_t>(data.size())) + data;
}

// Characters of a BIFF8 string: 8-bit (Latin 1) or 16-bit units.
inline std::string chars8(const std::string& latin1) { return latin1; }
inline std::string chars16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += u16(static_cast<uint16_t>(c));
  return out;
}
// A whole BIFF8 string with a 16-bit count: compressed when `wide` is false.
inline std::string ustr(const std::string& ascii) { return u16(static_cast<uint16_t>(ascii.size())) + u8(0) + ascii; }
inline std::string ustr16(const std::u16string& s) {
  return u16(static_cast<uint16_t>(s.size())) + u8(1) + chars16(s);
}

// Cell records (BIFF5 and BIFF8 share these layouts).
inline std::string cell_head(uint16_t row, uint16_t col, uint16_t xf) { return u16(row) + u16(col) + u16(xf); }
inline std::string number(uint16_t row, uint16_t col, double v, uint16_t xf = 0) {
  return rec(0x0203, cell_head(row, col, xf) + f64(v));
}
inline std::string rk(uint16_t row, uint16_t col, uint32_t raw, uint16_t xf = 0) {
  return rec(0x027E, cell_head(row, col, xf) + u32(raw));
}
inline std::string labelsst(uint16_t row, uint16_t col, uint32_t index, uint16_t xf = 0) {
  return rec(0x00FD, cell_head(row, col, xf) + u32(index));
}
inline std::string label8(uint16_t row, uint16_t col, const std::string& ascii) {
  return rec(0x0204, cell_head(row, col, 0) + ustr(ascii));
}
inline std::string label5(uint16_t row, uint16_t col, const std::string& bytes) {
  return rec(0x0204, cell_head(row, col, 0) + u16(static_cast<uint16_t>(bytes.size())) + bytes);
}
inline std::string boolerr(uint16_t row, uint16_t col, uint8_t value, bool error) {
  return rec(0x0205, cell_head(row, col, 0) + u8(value) + u8(error ? 1 : 0));
}
inline std::string blank(uint16_t row, uint16_t col) { return rec(0x0201, cell_head(row, col, 0)); }
// FORMULA with a cached number, or a special result (type 0 text, 1 bool, 2 error, 3 empty text).
inline std::string formula_num(uint16_t row, uint16_t col, double v, uint16_t xf = 0) {
  return rec(0x0006, cell_head(row, col, xf) + f64(v) + u16(0) + u32(0) + u16(0));
}
inline std::string formula_special(uint16_t row, uint16_t col, uint8_t type, uint8_t value) {
  std::string result = u8(type) + u8(0) + u8(value) + u8(0) + u8(0) + u8(0) + u16(0xFFFF);
  return rec(0x0006, cell_head(row, col, 0) + result + u16(0) + u32(0) + u16(0));
}
// XF whose number format is `ifmt` (BIFF8: 20 bytes).
inline std::string xf(uint16_t ifmt) { return rec(0x00E0, u16(0) + u16(ifmt) + std::string(16, '\0')); }
inline std::string format8(uint16_t id, const std::string& code) { return rec(0x041E, u16(id) + ustr(code)); }
inline std::string bof(uint16_t version, uint16_t type) {
  return rec(0x0809, u16(version) + u16(type) + u16(0) + u16(0) + u32(0) + u32(0));
}
inline std::string eof() { return rec(0x000A, ""); }

struct Sheet {
  std::string name;  // raw bytes for BIFF5, ASCII for BIFF8
  std::string body;  // records between BOF and EOF
  uint8_t type = 0;  // 0 worksheet, 2 chart, 6 module
  uint8_t state = 0;
  uint16_t bof_type = 0x0010;
};

// A workbook stream: globals (BOF, `globals`, one BOUNDSHEET per sheet, EOF),
// then each sheet as BOF, body, EOF. `version` is 0x0600 (BIFF8) or 0x0500.
inline std::string workbook_stream(const std::string& globals, const std::vector<Sheet>& sheets,
                                   uint16_t version = 0x0600) {
  auto boundsheet = [&](const Sheet& s, uint32_t pos) {
    std::string d = u32(pos) + u8(s.state) + u8(s.type) + u8(static_cast<uint8_t>(s.name.size()));
    if (version == 0x0600) d += u8(0);
    return rec(0x0085, d + s.name);
  };
  size_t head = bof(version, 0x0005).size() + globals.size() + eof().size();
  for (const auto& s : sheets) head += boundsheet(s, 0).size();
  std::string out = bof(version, 0x0005) + globals;
  std::string tail;
  size_t pos = head;
  for (const auto& s : sheets) {
    out += boundsheet(s, static_cast<uint32_t>(pos));
    std::string part = bof(version, s.bof_type) + s.body + eof();
    pos += part.size();
    tail += part;
  }
  return out + eof() + tail;
}

// A version 3 compound file holding one stream, padded to 4096 bytes so that
// it lives in regular sectors. Layout: FAT sectors, one directory sector, the
// stream's sectors in order. fat_offset(i) is where FAT entry i is stored.
struct Compound {
  std::string bytes;
  uint32_t fat_sectors = 0;
  uint32_t dir_sector = 0;
  uint32_t stream_start = 0;
  size_t fat_offset(uint32_t entry) const { return 512 + 4 * size_t{entry}; }
  size_t sector_offset(uint32_t id) const { return (size_t{id} + 1) * 512; }
  size_t dir_entry_offset(uint32_t i) const { return sector_offset(dir_sector) + 128 * size_t{i}; }
};

inline Compound compound_file(const std::string& name, std::string stream) {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  if (stream.size() % 512) stream.resize((stream.size() / 512 + 1) * 512, '\0');
  const uint32_t n_stream = static_cast<uint32_t>(stream.size() / 512);
  uint32_t nfat = 1;
  while (nfat * 128 < nfat + 1 + n_stream) ++nfat;
  Compound c;
  c.fat_sectors = nfat;
  c.dir_sector = nfat;
  c.stream_start = nfat + 1;
  std::string h;
  h += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0');
  h += u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + std::string(6, '\0');
  h += u32(0) + u32(nfat) + u32(c.dir_sector) + u32(0) + u32(4096) + u32(0xFFFFFFFE) + u32(0) +
       u32(0xFFFFFFFE) + u32(0);
  for (uint32_t i = 0; i < 109; ++i) h += u32(i < nfat ? i : 0xFFFFFFFF);
  std::string fat;
  for (uint32_t i = 0; i < nfat * 128; ++i) {
    uint32_t v = 0xFFFFFFFF;
    if (i < nfat) v = 0xFFFFFFFD;
    else if (i == c.dir_sector) v = 0xFFFFFFFE;
    else if (i >= c.stream_start && i < c.stream_start + n_stream)
      v = i + 1 == c.stream_start + n_stream ? 0xFFFFFFFE : i + 1;
    fat += u32(v);
  }
  auto entry = [](const std::string& ascii, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e;
    for (char ch : ascii) e += u16(static_cast<uint8_t>(ch));
    e += u16(0);
    e.resize(64, '\0');
    e += u16(static_cast<uint16_t>(ascii.empty() ? 0 : 2 * (ascii.size() + 1))) + u8(type) + u8(1);
    e += u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(child) + std::string(16, '\0') + u32(0) + std::string(16, '\0');
    e += u32(start) + u32(size) + u32(0);
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry(name, 2, 0xFFFFFFFF, c.stream_start,
                                                                    static_cast<uint32_t>(stream.size()));
  dir += entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
  c.bytes = h + fat + dir + stream;
  return c;
}

}  // namespace xls_test
