#include "file_io/delimited_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/ordered_pieces.h"
#include "base/spares.h"

namespace tavlin::file_io {

namespace {

// Rows formatted by one task; their text goes to the sink in one write.
constexpr size_t kSliceRows = 8192;

// A growable byte buffer written through a raw pointer: reserving room once
// per field keeps the per-byte work to plain stores.
class TextBuf {
 public:
  char* room(size_t n) {
    if (cap_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void commit(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void append(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    size_ += s.size();
  }
  void push(char c) { *room(1) = c, ++size_; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  void grow(size_t n) {
    size_t cap = std::max(size_ + n, std::max<size_t>(cap_ * 2, size_t{1} << 16));
    std::unique_ptr<char[]> next(new char[cap]);
    if (size_) std::memcpy(next.get(), data_.get(), size_);
    data_ = std::move(next);
    cap_ = cap;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// Most floats in tables have a few decimals (prices, scores). Their shortest
// round-trip text is the decimal with the fewest fraction digits d that reads
// back as the same value: M / 10^d in doubles is the correctly rounded value
// of that decimal, so comparing it with x decides exactly. While |x| * 10^d
// stays below 2^50, at most one such decimal exists per d and it lies within
// one of x * 10^d. Writes the text and returns its length, or 0 when x takes
// the general path (num::write_float), which gives the same text.
size_t write_short_decimal(char* out, double x) {
  static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  static constexpr uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  constexpr double kLimit = 1125899906842624.0;  // 2^50
  const bool neg = x < 0;
  const double a = neg ? -x : x;
  if (!(a > 0)) return 0;  // zero, -0.0 and NaN: general path
  for (int d = 0; d < 9; ++d) {
    const double scaled = a * kPow10[d];
    if (!(scaled < kLimit)) return 0;
    const double m = std::nearbyint(scaled);
    double hit = -1;
    for (double cand : {m, m - 1, m + 1})
      if (cand > 0 && cand / kPow10[d] == a) {
        hit = cand;
        break;
      }
    if (hit < 0) continue;
    const uint64_t v = static_cast<uint64_t>(hit);
    char* p = out;
    if (neg) *p++ = '-';
    const uint64_t whole = v / kPow10Int[d];
    p = std::to_chars(p, p + 24, whole).ptr;
    if (d > 0) {
      *p++ = '.';
      uint64_t frac = v % kPow10Int[d];
      for (int k = d - 1; k >= 0; --k) {
        p[k] = static_cast<char>('0' + frac % 10);
        frac /= 10;
      }
      p += d;
    }
    return static_cast<size_t>(p - out);
  }
  return 0;
}

// Bytes that make a field need quotes, for one delimiter.
std::array<bool, 256> special_bytes(char delimiter) {
  std::array<bool, 256> t{};
  t[static_cast<unsigned char>(delimiter)] = t['"'] = t['\n'] = t['\r'] = true;
  return t;
}

class RecordFormatter {
 public:
  explicit RecordFormatter(char delimiter) : delim_(delimiter), special_(special_bytes(delimiter)) {}

  void text(TextBuf& out, std::string_view s) const {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n && !special_[b[i]]) ++i;
    if (i == n) {
      out.append(s);
      return;
    }
    // Quoted, inner quotes doubled.
    char* p = out.room(2 * n + 2);
    *p++ = '"';
    std::memcpy(p, s.data(), i);
    p += i;
    for (; i < n; ++i) {
      if (s[i] == '"') *p++ = '"';
      *p++ = s[i];
    }
    *p++ = '"';
    out.commit(p);
  }

  void cell(TextBuf& out, const Cell& c) const {
    if (c.is_string()) {
      text(out, c.str());
    } else if (c.is_null()) {
    } else if (c.is_float()) {
      char* p = out.room(num::kFloatTextMax);
      size_t n = write_short_decimal(p, c.as_float());
      out.commit(p + (n ? n : num::write_float(p, c.as_float())));
    } else if (c.is_uint()) {
      char* p = out.room(24);
      out.commit(std::to_chars(p, p + 24, c.as_uint()).ptr);
    } else if (c.is_int()) {
      char* p = out.room(24);
      out.commit(std::to_chars(p, p + 24, c.as_int()).ptr);
    } else if (c.is_bool()) {
      out.append(c.as_bool() ? "true" : "false");
    } else {
      text(out, table::cell_as_str(c));  // compact JSON
    }
  }

  // A record of `n` fields; field(j) writes field j. An empty record is
  // written as "" so that it still reads back as one.
  template <class Field>
  void record(TextBuf& out, size_t n, Field&& field) const {
    size_t start = out.size();
    for (size_t j = 0; j < n; ++j) {
      if (j) out.push(delim_);
      field(j);
    }
    if (out.size() == start) out.append("\"\"");
    out.push('\n');
  }

 private:
  char delim_;
  std::array<bool, 256> special_;
};

// Slices formatted ahead of the writing: memory stays a few slices whatever the table.
constexpr size_t kAhead = 24;

}  // namespace

Status write_delimited(const Table& table, char delimiter, formats::ByteSink& sink) {
  const RecordFormatter fmt(delimiter);
  const size_t ncols = table.columns.size();
  const size_t nrows = table.row_count();
  TextBuf head;
  fmt.record(head, ncols, [&](size_t j) { fmt.text(head, table.columns[j]); });
  if (Status st = sink.write(head.view()); !st.ok()) return st;

  std::vector<const Column*> cols(ncols);
  for (size_t j = 0; j < ncols; ++j) cols[j] = &table.column(j);

  const size_t slices = (nrows + kSliceRows - 1) / kSliceRows;
  Spares<TextBuf> spare;
  Status written = ok_status();
  // Slices are formatted on the worker pool and written here, in order.
  OrderedPieces<std::unique_ptr<TextBuf>> order(kAhead, [&](std::unique_ptr<TextBuf>& text) {
    written = sink.write(text->view());
    spare.give(std::move(text));
    return written.ok();
  });
  for (size_t s = 0; s < slices; ++s) {
    bool more = order.submit([&, s] {
      std::unique_ptr<TextBuf> out = spare.take();
      const size_t end = std::min(nrows, (s + 1) * kSliceRows);
      for (size_t r = s * kSliceRows; r < end; ++r) {
        fmt.record(*out, ncols, [&](size_t j) { fmt.cell(*out, (*cols[j])[r]); });
      }
      return out;
    });
    if (!more) return written;
  }
  order.finish();
  return written;
}

}  // namespace tavlin::file_io
