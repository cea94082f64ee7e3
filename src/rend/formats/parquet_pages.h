#pragma once
// Parquet pages: page headers, decompression and the value encodings (PLAIN,
// dictionary indices, RLE / bit-packed hybrid, delta and byte stream split),
// with every buffer charged to the reader's allowance. Decoders throw
// thrift::DecodeError on bad input.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/parquet_columns.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

// Bytes a reader may still spend on decoded data: page buffers while a page is
// decoded, and every text kept. Columns decoded side by side share one.
class ByteAllowance {
 public:
  explicit ByteAllowance(uint64_t bytes) : left_(bytes) {}
  // False, taking nothing, when fewer than n bytes are left.
  bool take(uint64_t n);
  void give(uint64_t n) { left_.fetch_add(n, std::memory_order_relaxed); }
  uint64_t left() const { return left_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> left_;
};

inline uint32_t le32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// What a kept text costs: its bytes in the column, and in its cell when too
// long to sit inside one.
inline uint64_t kept_cost(size_t len) { return len + (len > 15 ? len + 16 : 0); }

// Takes n bytes from the allowance or throws.
void spend(ByteAllowance& allowance, uint64_t n);

struct PageHeader {
  int32_t type = -1;
  int32_t uncompressed = -1;
  int32_t compressed = -1;
  int32_t num_values = -1;
  int32_t encoding = -1;
  int32_t num_nulls = 0;
  int32_t def_len = 0;
  int32_t rep_len = 0;
  bool v2_compressed = true;
};

PageHeader read_page_header(thrift::Reader& r);

// A decoding buffer whose size is charged to the allowance while it lives.
struct PageBuffer {
  explicit PageBuffer(ByteAllowance& a) : allowance(a) {}
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() { allowance.give(charged); }
  // Charges the buffer for n bytes before it grows to them.
  void fit(size_t n) {
    if (n <= charged) return;
    spend(allowance, n - charged);
    charged = n;
  }
  ByteAllowance& allowance;
  std::string data;
  uint64_t charged = 0;
};

// Decompresses a page of out_size bytes into buf.
void decompress(int32_t codec, std::string_view in, size_t out_size, PageBuffer& buf);

// Bounded cursor over decoded page bytes.
struct Cursor {
  std::string_view d;
  size_t pos = 0;
  size_t left() const { return d.size() - pos; }
  std::string_view take(size_t n) {
    if (n > left()) throw thrift::DecodeError("page data truncated");
    std::string_view v = d.substr(pos, n);
    pos += n;
    return v;
  }
  uint8_t byte() { return static_cast<uint8_t>(take(1)[0]); }
  uint64_t varint() {
    uint64_t v = 0;
    for (int s = 0; s < 64; s += 7) {
      uint8_t b = byte();
      v |= static_cast<uint64_t>(b & 0x7F) << s;
      if (!(b & 0x80)) return v;
    }
    throw thrift::DecodeError("malformed varint");
  }
};

// RLE / bit-packed hybrid: exactly `count` values of `width` bits.
void decode_hybrid(std::string_view data, int width, size_t count, std::vector<uint32_t>& out);

// The same read a few values at a time, run by run: a long run is never
// spelled out whole.
class HybridReader {
 public:
  HybridReader() = default;
  HybridReader(std::string_view data, int width);
  // The next n values into out[0, n).
  void read(size_t n, uint32_t* out);
  // Passes over the next n values, counting those equal to v.
  size_t count(size_t n, uint32_t v);

 private:
  void next_run();
  Cursor c_{};
  int width_ = 0;
  uint32_t mask_ = 0;
  bool packed_ = false;
  uint64_t left_ = 0;       // values left in the current run
  uint32_t value_ = 0;      // an RLE run's value
  std::string_view bits_;   // a bit-packed run's bytes
  uint64_t at_ = 0;         // its next value
};

// Values of one page (only the non-null ones) appended to `vals`.
struct Values {
  Values(ColumnKind k, ByteAllowance& a) : kind(k), allowance(a) {}
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  ~Values() { allowance.give(owned_charged); }
  ColumnKind kind;
  ByteAllowance& allowance;
  std::vector<uint8_t> bools;
  std::vector<double> doubles;
  std::vector<std::string_view> strs;  // views into page buffers or `owned`
  std::vector<std::string> owned;      // DELTA_BYTE_ARRAY results, charged while held
  uint64_t owned_charged = 0;
  size_t size() const {
    return kind == ColumnKind::Boolean ? bools.size() : kind == ColumnKind::Double ? doubles.size() : strs.size();
  }
  void clear() {
    bools.clear();
    doubles.clear();
    strs.clear();
    owned.clear();
    allowance.give(owned_charged);
    owned_charged = 0;
  }
};

void decode_plain(ColumnKind kind, Cursor& c, size_t n, Values& v);

// The n values of a page in any supported encoding; dictionary encodings look
// their values up in `dict`.
void decode_values(ColumnKind kind, int32_t encoding, std::string_view data, size_t n, const Values* dict,
                   Values& v, std::vector<uint32_t>& scratch);

bool is_dictionary_encoding(int32_t encoding);

// The dictionary indices of a page's n values, each checked against the dictionary's size.
void decode_dictionary_indices(std::string_view data, size_t n, size_t dict_size, std::vector<uint32_t>& out);

}  // namespace tavlin::formats::parquet
