#pragma once
// BIFF12 records (xlsb parts): a variable-length type and size before each
// record's data, read from memory or streamed from a zip member.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace tavlin::workbook::xlsb {

enum RecordType : uint32_t {
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  kSstItem = 19,
  kFmt = 44,
  kXf = 47,
  kCellRString = 62,
  kBeginSheetData = 145,
  kEndSheetData = 146,
  kWbProp = 153,
  kBundleSh = 156,
  kBeginSst = 159,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

struct Record {
  uint32_t type = 0;
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};

class RecordReader {
 public:
  // Copies up to n bytes into buf; 0 at the end.
  using Source = std::function<Result<size_t>(char* buf, size_t n)>;

  explicit RecordReader(std::string_view bytes) : buf_(bytes), have_(bytes.size()), eof_(true) {}
  explicit RecordReader(Source source) : source_(std::move(source)) {}

  // True with the next record, false at a clean end; a record cut short or a
  // damaged header is an error.
  Result<bool> next(Record& r);

 private:
  Result<bool> fill(size_t need);  // makes `need` bytes from pos_ available

  Source source_;
  std::string storage_;  // streamed bytes
  std::string_view buf_;
  size_t pos_ = 0;
  size_t have_ = 0;
  bool eof_ = false;
};

// Bounded reads inside one record's data.
class Cursor {
 public:
  Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  explicit Cursor(const Record& r) : p_(r.data), n_(r.size) {}
  size_t remaining() const { return n_ - i_; }
  bool skip(size_t n);
  bool u8(uint8_t& v);
  bool u16(uint16_t& v);
  bool u32(uint32_t& v);
  bool f64(double& v);
  // XLWideString: a 32-bit count of UTF-16 units, then the units.
  bool wide_string(std::string& out);

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace tavlin::workbook::xlsb
