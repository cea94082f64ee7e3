#pragma once
// BIFF records (xls workbooks, BIFF2 to BIFF8): the record stream, data that
// continues in CONTINUE records, and the string forms stored in records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::workbook::biff {

enum RecordId : uint16_t {
  kBof8 = 0x0809,  // BIFF5, BIFF7 and BIFF8
  kBof2 = 0x0009,
  kBof3 = 0x0209,
  kBof4 = 0x0409,
  kEof = 0x000A,
  kContinue = 0x003C,
  kFilePass = 0x002F,
  kCodePage = 0x0042,
  kDateMode = 0x0022,
  kBoundSheet = 0x0085,
  kFormat = 0x041E,   // BIFF4 and later
  kFormat2 = 0x001E,  // BIFF2 and BIFF3
  kXf = 0x00E0,       // BIFF5 and later
  kXf2 = 0x0043,
  kXf3 = 0x0243,
  kXf4 = 0x0443,
  kSst = 0x00FC,
  kNumber = 0x0203,
  kNumber2 = 0x0003,
  kInteger2 = 0x0002,
  kRk = 0x027E,
  kMulRk = 0x00BD,
  kLabel = 0x0204,
  kLabel2 = 0x0004,
  kLabelSst = 0x00FD,
  kRString = 0x00D6,
  kBoolErr = 0x0205,
  kBoolErr2 = 0x0005,
  kFormula = 0x0006,  // BIFF2, BIFF5 and later
  kFormula3 = 0x0206,
  kFormula4 = 0x0406,
  kString = 0x0207,
  kString2 = 0x0007,
  kIxfe2 = 0x0044,
};

struct Record {
  uint16_t id = 0;
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};

// Walks the records of a stream. A record whose declared length runs past the
// end of the stream stops the walk and marks the stream truncated.
class RecordReader {
 public:
  explicit RecordReader(std::string_view stream, size_t pos = 0) : s_(stream), pos_(pos) {}

  bool next(Record& r) {
    if (pos_ + 4 > s_.size()) {
      truncated_ = pos_ < s_.size();
      pos_ = s_.size();
      return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(s_.data()) + pos_;
    r.id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    r.size = static_cast<uint32_t>(p[2] | (p[3] << 8));
    if (r.size > s_.size() - pos_ - 4) {
      truncated_ = true;
      pos_ = s_.size();
      return false;
    }
    r.data = p + 4;
    pos_ += 4 + r.size;
    return true;
  }
  // Id of the next record when a whole one follows.
  bool peek(uint16_t& id) const {
    if (pos_ + 4 > s_.size()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(s_.data()) + pos_;
    id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return static_cast<uint32_t>(p[2] | (p[3] << 8)) <= s_.size() - pos_ - 4;
  }
  bool truncated() const { return truncated_; }
  size_t pos() const { return pos_; }

 private:
  std::string_view s_;
  size_t pos_;
  bool truncated_ = false;
};

// A record's data followed by the data of the CONTINUE records after it, read
// as one sequence; string characters restate their width at each CONTINUE.
class Continued {
 public:
  // Starts over with `first` and takes every CONTINUE record that follows it.
  void gather(const Record& first, RecordReader& reader);
  // Just the one record.
  void reset(const Record& first);

  size_t remaining() const { return remaining_; }
  bool skip(size_t n);
  bool u8(uint8_t& v);
  bool u16(uint16_t& v);
  bool u32(uint32_t& v);

  // BIFF8 string: a character count (16-bit or 8-bit), option flags, then the
  // characters; rich-text runs and phonetic data are skipped.
  bool unicode_string(bool long_count, std::string& out);
  // BIFF2-7 string: a character count (16-bit or 8-bit), then 8-bit text in
  // the workbook's code page.
  bool byte_string(bool long_count, uint16_t codepage, std::string& out);

 private:
  struct Segment {
    const uint8_t* data;
    uint32_t size;
  };
  bool char_count(bool long_count, size_t& count);
  bool chars(size_t count, bool wide, std::string& out);
  bool at_segment_end() const { return off_ == segs_[seg_].size; }
  bool next_segment();

  std::vector<Segment> segs_;
  size_t seg_ = 0;
  size_t off_ = 0;
  size_t remaining_ = 0;
};

// Appends UTF-8 for UTF-16LE code units; unpaired surrogates become U+FFFD.
// `pending` carries a high surrogate from one call to the next (0 for none).
void append_utf16le(std::string& out, const uint8_t* p, size_t units, char16_t& pending);
void flush_utf16(std::string& out, char16_t& pending);

// The value of an RK number (30 bits of a float or an integer, maybe / 100).
double rk_value(uint32_t rk);

}  // namespace tavlin::workbook::biff
