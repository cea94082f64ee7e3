/*
 * Splits a run of bytes into records and reads typed values out of each one. next() decodes a
 * header and uses fill() to make the whole record contiguous, then points the Record into the
 * buffer without copying. That pointer holds only until the following next() call when streaming,
 * because fill() may move or reallocate the bytes. A Cursor then walks one record and refuses any
 * read past its end.
 */
#include "workbook/xlsb_records.h"

#include <algorithm>
#include <cstring>

#include "workbook/biff_records.h"
#include "workbook/le_bytes.h"

namespace tavlin::workbook::xlsb {
namespace {
constexpr size_t kChunk = size_t{1} << 16;
}

Result<bool> RecordReader::fill(size_t need) {
  if (have_ - pos_ >= need) return true;
  // A reader over memory starts with eof_ set, so it stops here and never replaces its view with
  // storage_.
  if (eof_) return false;
  // Keep the unread rest at the front and grow only as data arrives, so a
  // forged record size costs nothing until its bytes exist.
  if (pos_ > 0) {
    std::memmove(storage_.data(), storage_.data() + pos_, have_ - pos_);
    have_ -= pos_;
    pos_ = 0;
  }
  while (have_ < need) {
    if (storage_.size() - have_ < kChunk) storage_.resize(std::max(storage_.size() * 2, have_ + kChunk));
    auto n = source_(storage_.data() + have_, storage_.size() - have_);
    TAVLIN_RETURN_IF_ERROR(n);
    if (*n == 0) {
      eof_ = true;
      break;
    }
    have_ += *n;
  }
  // The resize may have moved the storage, so the view is made anew.
  buf_ = std::string_view(storage_.data(), have_);
  return have_ - pos_ >= need;
}

Result<bool> RecordReader::next(Record& r) {
  auto any = fill(1);
  TAVLIN_RETURN_IF_ERROR(any);
  if (!*any) return false;
  auto head = fill(6);  // the longest header; fewer bytes may remain at the end
  TAVLIN_RETURN_IF_ERROR(head);
  const auto* p = reinterpret_cast<const uint8_t*>(buf_.data()) + pos_;
  const size_t avail = have_ - pos_;
  size_t i = 0;
  uint32_t type = 0;
  // Seven bits per byte, low bits first, the high bit meaning more follow: 0xE9 0x04 gives 105 + 4
  // * 128 = 617.
  for (int k = 0;; ++k) {
    if (i >= avail || k == 2) return AppError("Damaged xlsb record header");
    const uint8_t b = p[i++];
    type |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
  }
  uint32_t size = 0;
  for (int k = 0;; ++k) {
    if (i >= avail || k == 4) return AppError("Damaged xlsb record header");
    const uint8_t b = p[i++];
    size |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) break;
  }
  // This may move the bytes, so `p` is stale afterwards; `i` stays right because it counts from
  // pos_.
  auto body = fill(i + size);
  TAVLIN_RETURN_IF_ERROR(body);
  if (!*body) return AppError("Truncated xlsb record");
  r.type = type;
  r.size = size;
  r.data = reinterpret_cast<const uint8_t*>(buf_.data()) + pos_ + i;
  pos_ += i + size;
  return true;
}

bool Cursor::skip(size_t n) {
  if (n > remaining()) return false;
  i_ += n;
  return true;
}

bool Cursor::u8(uint8_t& v) {
  if (remaining() < 1) return false;
  v = p_[i_++];
  return true;
}

bool Cursor::u16(uint16_t& v) {
  if (remaining() < 2) return false;
  v = le16(p_ + i_);
  i_ += 2;
  return true;
}

bool Cursor::u32(uint32_t& v) {
  if (remaining() < 4) return false;
  v = le32(p_ + i_);
  i_ += 4;
  return true;
}

bool Cursor::f64(double& v) {
  if (remaining() < 8) return false;
  v = le_f64(p_ + i_);
  i_ += 8;
  return true;
}

bool Cursor::wide_string(std::string& out) {
  out.clear();
  uint32_t count = 0;
  // Dividing avoids overflow in count * 2: with 10 bytes left, at most 5 units pass. A null
  // string's 0xFFFFFFFF fails here, so callers must test for it first.
  if (!u32(count) || count > remaining() / 2) return false;
  char16_t pending = 0;
  biff::append_utf16le(out, p_ + i_, count, pending);
  biff::flush_utf16(out, pending);
  i_ += size_t{count} * 2;
  return true;
}

}  // namespace tavlin::workbook::xlsb
