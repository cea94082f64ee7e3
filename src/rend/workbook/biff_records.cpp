/*
 * Reads a record and its CONTINUE records as one byte sequence, and turns the strings and packed
 * numbers found there into UTF-8 and doubles. The cursor is a segment index and an offset within
 * it, beside a count of the bytes left in all segments, and the three must move together. A
 * segment's end is crossed only when more data is wanted, which lets the string reader notice the
 * crossing. Segments point into the caller's stream, which must outlive the reads.
 */
#include "workbook/biff_records.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "workbook/codepage.h"

namespace tavlin::workbook::biff {

void Continued::reset(const Record& first) {
  segs_.clear();
  segs_.push_back({first.data, first.size});
  seg_ = 0;
  off_ = 0;
  remaining_ = first.size;
}

void Continued::gather(const Record& first, RecordReader& reader) {
  reset(first);
  uint16_t id = 0;
  Record r;
  // Peeking first leaves the record after the last CONTINUE unread for the caller's own loop.
  while (reader.peek(id) && id == kContinue && reader.next(r)) {
    segs_.push_back({r.data, r.size});
    remaining_ += r.size;
  }
}

bool Continued::next_segment() {
  // Empty segments are stepped over, so true means at least one byte can be read at the cursor.
  while (seg_ + 1 < segs_.size()) {
    ++seg_;
    off_ = 0;
    if (segs_[seg_].size > 0) return true;
  }
  return false;
}

bool Continued::skip(size_t n) {
  // Tested before anything moves, so a skip that is too long leaves the cursor in place.
  if (n > remaining_) return false;
  remaining_ -= n;
  while (n > 0) {
    if (at_segment_end() && !next_segment()) return false;
    size_t k = std::min(n, segs_[seg_].size - off_);
    off_ += k;
    n -= k;
  }
  return true;
}

bool Continued::u8(uint8_t& v) {
  if (remaining_ < 1) return false;
  if (at_segment_end() && !next_segment()) return false;
  v = segs_[seg_].data[off_++];
  --remaining_;
  return true;
}

bool Continued::u16(uint16_t& v) {
  uint8_t a = 0, b = 0;
  // The length is tested first so a lone last byte is not consumed. Reading byte by byte lets the
  // value straddle two records.
  if (remaining_ < 2 || !u8(a) || !u8(b)) return false;
  v = static_cast<uint16_t>(a | (b << 8));
  return true;
}

bool Continued::u32(uint32_t& v) {
  uint16_t a = 0, b = 0;
  if (remaining_ < 4 || !u16(a) || !u16(b)) return false;
  v = a | (static_cast<uint32_t>(b) << 16);
  return true;
}

// Copies as many characters as the current segment holds, then goes on in the next. With 10 wide
// characters wanted and 8 bytes left, it takes 4, reads the next record's flag byte, and takes the
// other 6 at the width given there. A failure can leave out partly filled.
bool Continued::chars(size_t count, bool wide, std::string& out) {
  char16_t pending = 0;
  while (count > 0) {
    if (at_segment_end()) {
      // A string that goes on in a CONTINUE record restates its width there.
      if (!next_segment()) return false;
      uint8_t flags = segs_[seg_].data[off_++];
      --remaining_;
      wide = flags & 1;
      // Goes round again because the new segment may hold nothing but its flag byte.
      continue;
    }
    const size_t width = wide ? 2 : 1;
    const size_t n = std::min(count, (segs_[seg_].size - off_) / width);
    if (n == 0) return false;  // half a character at the end of a record
    const uint8_t* p = segs_[seg_].data + off_;
    if (wide) {
      append_utf16le(out, p, n, pending);
    } else {
      // A high surrogate left from a wide part cannot be completed by 8-bit characters, so it is
      // closed off before them.
      flush_utf16(out, pending);
      for (size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
          out.push_back(static_cast<char>(p[i]));
        } else {
          // Bytes from 0x80 up are taken as the code points of the same value: 0xE9 becomes 0xC3
          // 0xA9.
          out.push_back(static_cast<char>(0xC0 | (p[i] >> 6)));
          out.push_back(static_cast<char>(0x80 | (p[i] & 0x3F)));
        }
      }
    }
    off_ += n * width;
    remaining_ -= n * width;
    count -= n;
  }
  flush_utf16(out, pending);
  return true;
}

bool Continued::char_count(bool long_count, size_t& count) {
  if (long_count) {
    uint16_t c = 0;
    if (!u16(c)) return false;
    count = c;
  } else {
    uint8_t c = 0;
    if (!u8(c)) return false;
    count = c;
  }
  return true;
}

bool Continued::unicode_string(bool long_count, std::string& out) {
  out.clear();
  size_t count = 0;
  uint8_t flags = 0;
  if (!char_count(long_count, count) || !u8(flags)) return false;
  uint16_t runs = 0;
  uint32_t phonetic = 0;
  if ((flags & 0x08) && !u16(runs)) return false;
  if ((flags & 0x04) && !u32(phonetic)) return false;
  if (!chars(count, flags & 1, out)) return false;
  // The run and phonetic sizes stand before the characters but their data stands after, 4 bytes
  // for each run. Skipping both leaves the cursor at the next string.
  return skip(size_t{runs} * 4) && skip(phonetic);
}

bool Continued::byte_string(bool long_count, uint16_t codepage, std::string& out) {
  out.clear();
  size_t count = 0;
  // The count is tested against the bytes left before the buffer is allocated. Unlike chars, the
  // loop expects no flag byte where a record ends.
  if (!char_count(long_count, count) || count > remaining_) return false;
  std::string raw(count, '\0');
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = 0;
    if (!u8(b)) return false;
    raw[i] = static_cast<char>(b);
  }
  append_codepage_text(out, raw, codepage);
  return true;
}

void flush_utf16(std::string& out, char16_t& pending) {
  if (pending) {
    text::append_utf8(out, 0xFFFD);
    pending = 0;
  }
}

void append_utf16le(std::string& out, const uint8_t* p, size_t units, char16_t& pending) {
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    // With a surrogate pending, even an ASCII unit takes the last branch, which flushes first and
    // so keeps the order.
    if (u < 0x80 && !pending) {
      out.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      flush_utf16(out, pending);
      pending = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      if (pending) {
        // Joins the two halves: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        text::append_utf8(out, 0x10000 + ((char32_t{pending} - 0xD800) << 10) + (u - 0xDC00));
        pending = 0;
      } else {
        text::append_utf8(out, 0xFFFD);
      }
    } else {
      flush_utf16(out, pending);
      text::append_utf8(out, u);
    }
  }
}

// Bit 1 picks a signed 30-bit integer over the top 30 bits of a double, and bit 0 divides by 100.
// 0xC0E7 has both set: shifted right by 2 it is 12345, giving 123.45. 0x3FF00000 has neither and
// gives 1.0.
double rk_value(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

}  // namespace tavlin::workbook::biff
