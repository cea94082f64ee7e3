#pragma once
// Parquet pages: page headers, decompression and the value encodings (PLAIN,
// dictionary indices, RLE / bit-packed hybrid, delta and byte stream split),
// with every buffer charged to the reader's allowance. Decoders throw
// thrift::DecodeError on bad input.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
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
// Its bytes are left as they come from the system: a page that claims far
// more than it holds touches no more memory than its codec writes.
struct PageBuffer {
  explicit PageBuffer(ByteAllowance& a) : allowance(a) {}
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() { allowance.give(charged); }
  // Room for n bytes, charged before it is taken; returns where they go.
  char* resize(size_t n) {
    if (n > charged) {
      spend(allowance, n - charged);
      charged = n;
      bytes.reset();
      bytes = std::make_unique_for_overwrite<char[]>(n);
    }
    size = n;
    return bytes.get();
  }
  std::string_view view() const { return {bytes.get(), size}; }
  ByteAllowance& allowance;
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  uint64_t charged = 0;  // the room held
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

// RLE / bit-packed hybrid values of `width` bits, read a few at a time, run
// by run: a long run is never spelled out whole. It views its bytes: whoever makes it keeps them in place
// (not in a string that may move with its owner) while it reads.
class HybridReader {
 public:
  HybridReader() = default;
  HybridReader(std::string_view data, int width);
  // The next n values into out[0, n).
  void read(size_t n, uint32_t* out);
  // Passes over the next n values, counting those equal to v.
  size_t count(size_t n, uint32_t v);
  // When the next values are an RLE run, how many of it are left, with its
  // value in v; 0 when they are bit-packed.
  uint64_t repeated(uint32_t& v);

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

// Values decoded at once (a dictionary page, or a page in an encoding read
// only whole), with the room they take charged to the allowance.
struct Values {
  Values(ColumnKind k, ByteAllowance& a) : kind(k), allowance(a) {}
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  ~Values() { allowance.give(charged); }
  ColumnKind kind;
  ByteAllowance& allowance;
  std::vector<uint8_t> bools;
  std::vector<double> doubles;
  std::vector<std::string_view> strs;  // views into page buffers or `owned`
  std::vector<std::string> owned;      // DELTA_BYTE_ARRAY results
  uint64_t charged = 0;
  size_t size() const {
    return kind == ColumnKind::Boolean ? bools.size() : kind == ColumnKind::Double ? doubles.size() : strs.size();
  }
  // Charges n bytes, held until clear().
  void charge(uint64_t n) {
    spend(allowance, n);
    charged += n;
  }
  // Charges and reserves room for n more values of the kind.
  void reserve_values(size_t n);
  // Drops the values and their room, and gives back the charge.
  void clear() {
    bools = {};
    doubles = {};
    strs = {};
    owned = {};
    allowance.give(charged);
    charged = 0;
  }
};

// n PLAIN values appended to v (which charges their room first).
void decode_plain(ColumnKind kind, Cursor& c, size_t n, Values& v);

bool is_dictionary_encoding(int32_t encoding);

// Where a run's values are: one array, by the column's kind (see RowRun).
struct RowRunValues {
  const uint8_t* bools = nullptr;
  const double* doubles = nullptr;
  const std::string_view* texts = nullptr;
  const uint32_t* dict_refs = nullptr;
};

// Room for one slice of a page's values (see ValueReader::read).
struct ValueSlice {
  std::vector<uint8_t> bools;
  std::vector<double> doubles;
  std::vector<std::string_view> strs;
  std::vector<uint32_t> refs;
};

// The values of one data page, decoded a slice at a time as they are asked
// for, so that what a page claims costs nothing until its values are read.
// Encodings that cannot be read in slices (the delta ones) are decoded whole
// into `whole`, charged to its allowance.
class ValueReader {
 public:
  ValueReader() = default;
  // Over the page's n values in `encoding`, held in `data` (kept in place by
  // the caller while this reads). Dictionary encodings refer to `dict`.
  // `refs`: dictionary-encoded texts are handed over as their indexes.
  void start(ColumnKind kind, int32_t encoding, std::string_view data, size_t n, const Values* dict, bool refs,
             Values& whole);
  // Points `run` at the next k values (the array its kind uses), decoded
  // into `buf` or found in `whole`. Throws when the page holds fewer.
  void read(size_t k, RowRunValues& run, ValueSlice& buf);

 private:
  enum class Source : uint8_t { Plain, Dictionary, RleBool, ByteStreamSplit, Whole };
  ColumnKind kind_ = ColumnKind::Other;
  Source source_ = Source::Plain;
  bool refs_ = false;
  Cursor c_{};
  size_t n_ = 0;   // the page's values
  size_t at_ = 0;  // those read so far
  HybridReader hybrid_;
  const Values* dict_ = nullptr;
  const Values* whole_ = nullptr;
};

}  // namespace tavlin::formats::parquet
