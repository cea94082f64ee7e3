#include "formats/parquet_reader.h"

#include <brotli/decode.h>
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <limits>
#include <string>

#include "base/budget.h"
#include "base/parallel.h"
#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

namespace {

using thrift::DecodeError;
using thrift::Reader;
using thrift::Type;

constexpr int kMaxSchemaDepth = 64;

uint32_t le32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// ---- metadata -------------------------------------------------------------

struct SchemaElement {
  int32_t type = -1;
  int32_t repetition = kRepetitionRequired;
  std::string name;
  int32_t num_children = 0;
  int32_t converted = -1;
  bool logical_string = false;
};

bool logical_is_string(Reader& r) {
  bool is_string = false;
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::Struct) is_string = true;  // STRING
    r.skip(f.type);
  }
  r.end_struct();
  return is_string;
}

SchemaElement read_schema_element(Reader& r) {
  SchemaElement e;
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::I32) e.type = r.read_i32();
    else if (f.id == 3 && f.type == Type::I32) e.repetition = r.read_i32();
    else if (f.id == 4 && f.type == Type::Binary) e.name = std::string(r.read_binary());
    else if (f.id == 5 && f.type == Type::I32) e.num_children = r.read_i32();
    else if (f.id == 6 && f.type == Type::I32) e.converted = r.read_i32();
    else if (f.id == 10 && f.type == Type::Struct) e.logical_string = logical_is_string(r);
    else r.skip(f.type);
  }
  r.end_struct();
  return e;
}

ParquetFile::Chunk read_column_meta(Reader& r, ParquetFile::Chunk c) {
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 4 && f.type == Type::I32) c.codec = r.read_i32();
    else if (f.id == 5 && f.type == Type::I64) c.values = r.read_i64();
    else if (f.id == 7 && f.type == Type::I64) c.size = r.read_i64();
    else if (f.id == 9 && f.type == Type::I64) c.data_offset = r.read_i64();
    else if (f.id == 11 && f.type == Type::I64) c.dict_offset = r.read_i64();
    else r.skip(f.type);
  }
  r.end_struct();
  c.present = true;
  return c;
}

ParquetFile::Chunk read_column_chunk(Reader& r) {
  ParquetFile::Chunk c;
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::Binary) {
      r.read_binary();
      c.external = true;
    } else if (f.id == 3 && f.type == Type::Struct) {
      c = read_column_meta(r, c);
    } else {
      r.skip(f.type);
    }
  }
  r.end_struct();
  return c;
}

ParquetFile::Group read_row_group_meta(Reader& r) {
  ParquetFile::Group g;
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::List) {
      auto [et, n] = r.read_list_header();
      if (et != Type::Struct) throw DecodeError("bad column chunk list");
      for (uint64_t i = 0; i < n; ++i) g.chunks.push_back(read_column_chunk(r));
    } else if (f.id == 3 && f.type == Type::I64) {
      g.rows = r.read_i64();
    } else {
      r.skip(f.type);
    }
  }
  r.end_struct();
  if (g.rows < 0) throw DecodeError("negative row count");
  return g;
}

// ---- pages ----------------------------------------------------------------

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

// Data page v1, dictionary page (same first two fields) or data page v2 header.
void read_page_sub(Reader& r, PageHeader& h, bool v2) {
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::I32) h.num_values = r.read_i32();
    else if (!v2 && f.id == 2 && f.type == Type::I32) h.encoding = r.read_i32();
    else if (v2 && f.id == 2 && f.type == Type::I32) h.num_nulls = r.read_i32();
    else if (v2 && f.id == 4 && f.type == Type::I32) h.encoding = r.read_i32();
    else if (v2 && f.id == 5 && f.type == Type::I32) h.def_len = r.read_i32();
    else if (v2 && f.id == 6 && f.type == Type::I32) h.rep_len = r.read_i32();
    else if (v2 && f.id == 7 && (f.type == Type::BoolTrue || f.type == Type::BoolFalse)) h.v2_compressed = r.read_bool(f);
    else r.skip(f.type);
  }
  r.end_struct();
}

PageHeader read_page_header(Reader& r) {
  PageHeader h;
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::I32) h.type = r.read_i32();
    else if (f.id == 2 && f.type == Type::I32) h.uncompressed = r.read_i32();
    else if (f.id == 3 && f.type == Type::I32) h.compressed = r.read_i32();
    else if (f.id == 5 && f.type == Type::Struct) read_page_sub(r, h, false);
    else if (f.id == 7 && f.type == Type::Struct) read_page_sub(r, h, false);
    else if (f.id == 8 && f.type == Type::Struct) read_page_sub(r, h, true);
    else r.skip(f.type);
  }
  if (h.uncompressed < 0 || h.compressed < 0) throw DecodeError("bad page sizes");
  return h;
}

// What a kept text costs: its bytes in the column, and in its cell when too
// long to sit inside one.
uint64_t kept_cost(size_t len) { return len + (len > 15 ? len + 16 : 0); }

void spend(ByteAllowance& allowance, uint64_t n) {
  if (!allowance.take(n)) throw DecodeError("decoded data too large for memory");
}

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

void decompress(int32_t codec, std::string_view in, size_t out_size, PageBuffer& buf) {
  if (out_size > budget::max_bytes()) throw DecodeError("page too large for memory");
  buf.fit(out_size);
  std::string& out = buf.data;
  out.resize(out_size);
  switch (codec) {
    case kCodecUncompressed:
      if (in.size() != out_size) throw DecodeError("page size mismatch");
      if (out_size) std::memcpy(out.data(), in.data(), out_size);
      return;
    case kCodecSnappy: {
      size_t len = 0;
      if (snappy_uncompressed_length(in.data(), in.size(), &len) != SNAPPY_OK || len != out_size)
        throw DecodeError("bad snappy page");
      size_t got = out_size;
      if (snappy_uncompress(in.data(), in.size(), out.data(), &got) != SNAPPY_OK || got != out_size)
        throw DecodeError("bad snappy page");
      return;
    }
    case kCodecGzip: {
      z_stream zs{};
      if (inflateInit2(&zs, 15 + 32) != Z_OK) throw DecodeError("zlib init failed");
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      zs.avail_in = static_cast<uInt>(in.size());
      size_t produced = 0;
      int rc = Z_OK;
      for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out_size - produced, UINT32_MAX));
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = static_cast<size_t>(reinterpret_cast<char*>(zs.next_out) - out.data());
        if (rc == Z_STREAM_END) {
          if (zs.avail_in == 0 || inflateReset(&zs) != Z_OK) break;  // another member may follow
          continue;
        }
        if (rc != Z_OK) break;  // no progress possible: output full or input used up
      }
      inflateEnd(&zs);
      if (rc != Z_STREAM_END || produced != out_size) throw DecodeError("bad gzip page");
      return;
    }
    case kCodecZstd: {
      size_t got = ZSTD_decompress(out.data(), out_size, in.data(), in.size());
      if (ZSTD_isError(got) || got != out_size) throw DecodeError("bad zstd page");
      return;
    }
    case kCodecBrotli: {
      size_t got = out_size;
      if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &got,
                                  reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
          got != out_size)
        throw DecodeError("bad brotli page");
      return;
    }
    default: throw DecodeError("unsupported compression codec " + std::to_string(codec));
  }
}

// Bounded cursor over decoded page bytes.
struct Cursor {
  std::string_view d;
  size_t pos = 0;
  size_t left() const { return d.size() - pos; }
  std::string_view take(size_t n) {
    if (n > left()) throw DecodeError("page data truncated");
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
    throw DecodeError("malformed varint");
  }
};

// RLE / bit-packed hybrid: exactly `count` values of `width` bits.
void decode_hybrid(std::string_view data, int width, size_t count, std::vector<uint32_t>& out) {
  if (width < 0 || width > 32) throw DecodeError("bad bit width");
  out.clear();
  out.reserve(count);
  Cursor c{data};
  size_t value_bytes = static_cast<size_t>((width + 7) / 8);
  while (out.size() < count) {
    uint64_t header = c.varint();
    if (header & 1) {
      uint64_t groups = header >> 1;
      if (groups > c.left() + 1) throw DecodeError("bit-packed run past the data");
      size_t values = static_cast<size_t>(groups) * 8;
      size_t bytes = static_cast<size_t>(groups) * static_cast<size_t>(width);
      std::string_view packed = c.take(std::min(bytes, c.left()));
      if (packed.size() < bytes && out.size() + values <= count) throw DecodeError("bit-packed run truncated");
      uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
      for (size_t i = 0; i < values && out.size() < count; ++i) {
        uint64_t bit = static_cast<uint64_t>(i) * static_cast<uint64_t>(width);
        size_t at = static_cast<size_t>(bit >> 3);
        if ((bit + static_cast<uint64_t>(width) + 7) / 8 > packed.size()) throw DecodeError("bit-packed run truncated");
        uint64_t w = 0;
        if (width) std::memcpy(&w, packed.data() + at, std::min<size_t>(8, packed.size() - at));
        out.push_back(static_cast<uint32_t>(w >> (bit & 7)) & mask);
      }
    } else {
      uint64_t run = header >> 1;
      uint32_t v = 0;
      std::string_view vb = c.take(value_bytes);
      for (size_t k = 0; k < value_bytes; ++k) v |= static_cast<uint32_t>(static_cast<uint8_t>(vb[k])) << (8 * k);
      size_t n = static_cast<size_t>(std::min<uint64_t>(run, count - out.size()));
      if (n == 0 && run == 0) continue;
      out.insert(out.end(), n, v);
    }
  }
}

// DELTA_BINARY_PACKED integers; advances the cursor past the block data.
void decode_delta(Cursor& c, std::vector<int64_t>& out, size_t max_count) {
  uint64_t block = c.varint(), mini = c.varint(), total = c.varint();
  uint64_t zz = c.varint();
  int64_t last = static_cast<int64_t>(zz >> 1) ^ -static_cast<int64_t>(zz & 1);
  if (block == 0 || mini == 0 || block % mini || (block / mini) % 8 || block > (1u << 20) || total > max_count)
    throw DecodeError("bad delta header");
  out.clear();
  out.reserve(static_cast<size_t>(total));
  if (total == 0) return;
  out.push_back(last);
  uint64_t per_mini = block / mini;
  while (out.size() < total) {
    uint64_t mz = c.varint();
    int64_t min_delta = static_cast<int64_t>(mz >> 1) ^ -static_cast<int64_t>(mz & 1);
    std::string_view widths = c.take(static_cast<size_t>(mini));
    for (uint64_t m = 0; m < mini && out.size() < total; ++m) {
      int w = static_cast<uint8_t>(widths[m]);
      if (w > 64) throw DecodeError("bad delta bit width");
      std::string_view packed = c.take(static_cast<size_t>(per_mini * static_cast<uint64_t>(w) / 8));
      uint64_t bit = 0;
      for (uint64_t i = 0; i < per_mini && out.size() < total; ++i) {
        uint64_t v = 0;
        for (int b = 0; b < w; ++b, ++bit)
          if (static_cast<uint8_t>(packed[bit >> 3]) >> (bit & 7) & 1) v |= uint64_t{1} << b;
        last = static_cast<int64_t>(static_cast<uint64_t>(last) + static_cast<uint64_t>(min_delta) + v);
        out.push_back(last);
      }
    }
  }
}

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

void decode_plain(ColumnKind kind, Cursor& c, size_t n, Values& v) {
  switch (kind) {
    case ColumnKind::Boolean: {
      std::string_view b = c.take((n + 7) / 8);
      for (size_t i = 0; i < n; ++i) v.bools.push_back(static_cast<uint8_t>(b[i >> 3]) >> (i & 7) & 1);
      break;
    }
    case ColumnKind::Double: {
      if (n > c.left() / 8) throw DecodeError("page data truncated");
      std::string_view b = c.take(n * 8);
      for (size_t i = 0; i < n; ++i) {
        double d;
        std::memcpy(&d, b.data() + i * 8, 8);
        v.doubles.push_back(d);
      }
      break;
    }
    case ColumnKind::String:
      if (n > c.left() / 4) throw DecodeError("page data truncated");
      for (size_t i = 0; i < n; ++i) {
        uint32_t len = le32(c.take(4).data());
        v.strs.push_back(c.take(len));
      }
      break;
    case ColumnKind::Other: break;
  }
}

void decode_values(ColumnKind kind, int32_t encoding, std::string_view data, size_t n, const Values* dict,
                   Values& v, std::vector<uint32_t>& scratch) {
  Cursor c{data};
  switch (encoding) {
    case kEncodingPlain: decode_plain(kind, c, n, v); return;
    case kEncodingPlainDictionary:
    case kEncodingRleDictionary: {
      if (!dict) throw DecodeError("dictionary page missing");
      int width = n ? c.byte() : 0;
      decode_hybrid(data.substr(c.pos), width, n, scratch);
      size_t dn = dict->size();
      for (uint32_t idx : scratch) {
        if (idx >= dn) throw DecodeError("dictionary index out of range");
        if (kind == ColumnKind::Boolean) v.bools.push_back(dict->bools[idx]);
        else if (kind == ColumnKind::Double) v.doubles.push_back(dict->doubles[idx]);
        else v.strs.push_back(dict->strs[idx]);
      }
      return;
    }
    case kEncodingRle: {
      if (kind != ColumnKind::Boolean) throw DecodeError("RLE values only for booleans");
      uint32_t len = le32(c.take(4).data());
      decode_hybrid(c.take(len), 1, n, scratch);
      for (uint32_t x : scratch) v.bools.push_back(static_cast<uint8_t>(x));
      return;
    }
    case kEncodingByteStreamSplit: {
      if (kind != ColumnKind::Double) throw DecodeError("unsupported encoding for this column");
      if (n > data.size() / 8) throw DecodeError("page data truncated");
      for (size_t i = 0; i < n; ++i) {
        unsigned char b[8];
        for (size_t k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(data[k * n + i]);
        double d;
        std::memcpy(&d, b, 8);
        v.doubles.push_back(d);
      }
      return;
    }
    case kEncodingDeltaLengthByteArray: {
      if (kind != ColumnKind::String) throw DecodeError("unsupported encoding for this column");
      std::vector<int64_t> lens;
      decode_delta(c, lens, n);
      if (lens.size() != n) throw DecodeError("value count mismatch");
      for (int64_t len : lens) {
        if (len < 0) throw DecodeError("negative length");
        v.strs.push_back(c.take(static_cast<size_t>(len)));
      }
      return;
    }
    case kEncodingDeltaByteArray: {
      if (kind != ColumnKind::String) throw DecodeError("unsupported encoding for this column");
      std::vector<int64_t> prefix, lens;
      decode_delta(c, prefix, n);
      decode_delta(c, lens, n);
      if (prefix.size() != n || lens.size() != n) throw DecodeError("value count mismatch");
      v.owned.reserve(n);
      std::string prev;
      for (size_t i = 0; i < n; ++i) {
        if (prefix[i] < 0 || lens[i] < 0 || static_cast<uint64_t>(prefix[i]) > prev.size())
          throw DecodeError("bad prefix length");
        std::string_view tail = c.take(static_cast<size_t>(lens[i]));
        // Each value may repeat all of the one before: a few bytes of input
        // can ask for a great deal of text.
        const uint64_t len = static_cast<uint64_t>(prefix[i]) + tail.size();
        spend(v.allowance, len);
        v.owned_charged += len;
        std::string cur = prev.substr(0, static_cast<size_t>(prefix[i]));
        cur.append(tail);
        v.owned.push_back(cur);
        prev = std::move(cur);
      }
      for (const std::string& s : v.owned) v.strs.push_back(s);
      return;
    }
    default: throw DecodeError("unsupported encoding " + std::to_string(encoding));
  }
}

bool is_dictionary_encoding(int32_t encoding) {
  return encoding == kEncodingPlainDictionary || encoding == kEncodingRleDictionary;
}

// The dictionary indices of a page's n values, each checked against the dictionary's size.
void decode_dictionary_indices(std::string_view data, size_t n, size_t dict_size, std::vector<uint32_t>& out) {
  Cursor c{data};
  int width = n ? c.byte() : 0;
  decode_hybrid(data.substr(c.pos), width, n, out);
  for (uint32_t idx : out)
    if (idx >= dict_size) throw DecodeError("dictionary index out of range");
}

void read_chunk(std::string_view file, const ParquetFile::Leaf& leaf, const ParquetFile::Chunk& ch, int64_t rows,
                ByteAllowance& allowance, Column& out) {
  if (ch.external) throw DecodeError("column data in another file");
  if (!ch.present) throw DecodeError("column metadata missing");
  int64_t start = ch.data_offset;
  if (ch.dict_offset > 0 && ch.dict_offset < start) start = ch.dict_offset;
  if (start < 4 || ch.size < 0 || static_cast<uint64_t>(start) > file.size() ||
      static_cast<uint64_t>(ch.size) > file.size() - static_cast<uint64_t>(start))
    throw DecodeError("column chunk outside the file");
  std::string_view chunk = file.substr(static_cast<size_t>(start), static_cast<size_t>(ch.size));
  size_t pos = 0;
  out.kind = leaf.kind;
  out.reserve(static_cast<size_t>(rows));
  Values dict(leaf.kind, allowance);
  bool have_dict = false;
  // Where the dictionary's texts start among the column's stored texts, once
  // a page has used them (each is kept once, whatever the rows repeating it).
  constexpr size_t kNotStored = static_cast<size_t>(-1);
  size_t dict_base = kNotStored;
  PageBuffer dict_buf(allowance), page_buf(allowance);
  Values vals(leaf.kind, allowance);
  std::vector<uint32_t> levels, scratch;
  int64_t done = 0;
  while (done < rows) {
    if (pos >= chunk.size()) throw DecodeError("column chunk ends early");
    Reader r(chunk.substr(pos));
    PageHeader h = read_page_header(r);
    pos += r.position();
    if (static_cast<size_t>(h.compressed) > chunk.size() - pos) throw DecodeError("page past the end of its chunk");
    std::string_view raw = chunk.substr(pos, static_cast<size_t>(h.compressed));
    pos += static_cast<size_t>(h.compressed);
    if (h.type == kPageDictionary) {
      if (h.num_values < 0) throw DecodeError("bad dictionary size");
      decompress(ch.codec, raw, static_cast<size_t>(h.uncompressed), dict_buf);
      dict.clear();
      Cursor c{dict_buf.data};
      decode_plain(leaf.kind, c, static_cast<size_t>(h.num_values), dict);
      have_dict = true;
      dict_base = kNotStored;
      continue;
    }
    if (h.type != kPageData && h.type != kPageDataV2) continue;  // index pages and others
    if (h.num_values < 0 || h.num_values > rows - done) throw DecodeError("page holds more values than rows");
    size_t n = static_cast<size_t>(h.num_values);
    std::string_view values_data, def_data;
    if (h.type == kPageData) {
      decompress(ch.codec, raw, static_cast<size_t>(h.uncompressed), page_buf);
      Cursor c{page_buf.data};
      if (leaf.max_def > 0) {
        uint32_t len = le32(c.take(4).data());
        def_data = c.take(len);
      }
      values_data = std::string_view(page_buf.data).substr(c.pos);
    } else {
      if (h.def_len < 0 || h.rep_len < 0 || static_cast<uint64_t>(h.def_len) + static_cast<uint64_t>(h.rep_len) > raw.size() ||
          static_cast<int64_t>(h.def_len) + h.rep_len > h.uncompressed)
        throw DecodeError("bad level sizes");
      def_data = raw.substr(static_cast<size_t>(h.rep_len), static_cast<size_t>(h.def_len));
      std::string_view body = raw.substr(static_cast<size_t>(h.rep_len) + static_cast<size_t>(h.def_len));
      size_t body_size = static_cast<size_t>(h.uncompressed - h.def_len - h.rep_len);
      decompress(h.v2_compressed ? ch.codec : kCodecUncompressed, body, body_size, page_buf);
      values_data = page_buf.data;
    }
    size_t defined = n;
    if (leaf.max_def > 0) {
      int width = 32 - __builtin_clz(static_cast<uint32_t>(leaf.max_def));
      decode_hybrid(def_data, width, n, levels);
      defined = 0;
      for (uint32_t l : levels) defined += l == static_cast<uint32_t>(leaf.max_def);
    }
    if (leaf.kind == ColumnKind::String && is_dictionary_encoding(h.encoding)) {
      if (!have_dict) throw DecodeError("dictionary page missing");
      decode_dictionary_indices(values_data, defined, dict.strs.size(), scratch);
      if (dict_base == kNotStored) {
        uint64_t cost = 0;
        for (std::string_view t : dict.strs) cost += kept_cost(t.size());
        spend(allowance, cost);
        out.share_texts();
        dict_base = out.text_count();
        for (std::string_view t : dict.strs) out.add_text(t);
      }
      size_t k = 0;
      for (size_t i = 0; i < n; ++i) {
        if (leaf.max_def > 0 && levels[i] != static_cast<uint32_t>(leaf.max_def)) out.push_null();
        else out.push_ref(dict_base + scratch[k++]);
      }
      done += h.num_values;
      continue;
    }
    vals.clear();
    decode_values(leaf.kind, h.encoding, values_data, defined, have_dict ? &dict : nullptr, vals, scratch);
    if (vals.size() != defined) throw DecodeError("value count mismatch");
    if (leaf.kind == ColumnKind::String) {
      uint64_t cost = 0;
      for (std::string_view t : vals.strs) cost += kept_cost(t.size());
      spend(allowance, cost);
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (leaf.max_def > 0 && levels[i] != static_cast<uint32_t>(leaf.max_def)) {
        out.push_null();
        continue;
      }
      switch (leaf.kind) {
        case ColumnKind::Boolean: out.push_bool(vals.bools[k]); break;
        case ColumnKind::Double: out.push_double(vals.doubles[k]); break;
        case ColumnKind::String: out.push_string(vals.strs[k]); break;
        case ColumnKind::Other: out.push_null(); break;
      }
      ++k;
    }
    done += h.num_values;
  }
}

}  // namespace

Result<ParquetFile> ParquetFile::open(std::string_view bytes) {
  try {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "PAR1") return AppError("not a Parquet file");
    std::string_view tail = bytes.substr(bytes.size() - 4);
    if (tail == "PARE") return AppError("encrypted Parquet files are not supported");
    if (tail != "PAR1") return AppError("not a Parquet file");
    uint32_t len = le32(bytes.data() + bytes.size() - 8);
    if (len > bytes.size() - 12) return AppError("Parquet footer length out of range");
    Reader r(bytes.substr(bytes.size() - 8 - len, len));
    ParquetFile pf;
    pf.bytes_ = bytes;
    std::vector<SchemaElement> schema;
    for (;;) {
      auto f = r.next_field();
      if (f.type == Type::Stop) break;
      if (f.id == 2 && f.type == Type::List) {
        auto [et, n] = r.read_list_header();
        if (et != Type::Struct) throw DecodeError("bad schema list");
        schema.reserve(static_cast<size_t>(n));
        for (uint64_t i = 0; i < n; ++i) schema.push_back(read_schema_element(r));
      } else if (f.id == 4 && f.type == Type::List) {
        auto [et, n] = r.read_list_header();
        if (et != Type::Struct) throw DecodeError("bad row group list");
        for (uint64_t i = 0; i < n; ++i) pf.groups_.push_back(read_row_group_meta(r));
      } else {
        r.skip(f.type);
      }
    }
    if (schema.empty()) throw DecodeError("schema missing");
    // Walk the schema tree: top-level fields and the leaves under each.
    size_t next = 1;
    auto count_leaves = [&](auto&& self, size_t idx, int depth) -> size_t {
      if (depth > kMaxSchemaDepth) throw DecodeError("schema nested too deeply");
      const SchemaElement& e = schema[idx];
      if (e.num_children <= 0) return 1;
      size_t leaves = 0;
      for (int32_t k = 0; k < e.num_children; ++k) {
        if (next >= schema.size()) throw DecodeError("schema children missing");
        leaves += self(self, next++, depth + 1);
      }
      return leaves;
    };
    int32_t top = schema[0].num_children;
    if (top < 0) throw DecodeError("bad schema");
    for (int32_t k = 0; k < top; ++k) {
      if (next >= schema.size()) throw DecodeError("schema children missing");
      size_t idx = next++;
      const SchemaElement& e = schema[idx];
      size_t first_leaf = pf.leaves_.size();
      size_t n = count_leaves(count_leaves, idx, 1);
      Leaf leaf;
      leaf.type = e.type;
      leaf.max_def = e.repetition == kRepetitionOptional ? 1 : 0;
      if (e.num_children <= 0 && e.repetition != kRepetitionRepeated) {
        if (e.type == kTypeBoolean) leaf.kind = ColumnKind::Boolean;
        else if (e.type == kTypeDouble) leaf.kind = ColumnKind::Double;
        else if (e.type == kTypeByteArray && (e.converted == kConvertedUtf8 || e.logical_string))
          leaf.kind = ColumnKind::String;
      }
      pf.fields_.push_back({e.name, leaf.kind});
      pf.field_leaf_.push_back(first_leaf);
      for (size_t i = 0; i < n; ++i) pf.leaves_.push_back(i == 0 ? leaf : Leaf{});
    }
    for (const Group& g : pf.groups_)
      if (g.chunks.size() != pf.leaves_.size()) throw DecodeError("row group does not match the schema");
    return pf;
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
}

uint64_t ParquetFile::total_rows() const {
  uint64_t n = 0;
  for (const Group& g : groups_) n += static_cast<uint64_t>(g.rows);
  return n;
}

bool ByteAllowance::take(uint64_t n) {
  uint64_t left = left_.load(std::memory_order_relaxed);
  do {
    if (n > left) return false;
  } while (!left_.compare_exchange_weak(left, left - n, std::memory_order_relaxed));
  return true;
}

Result<std::vector<Column>> ParquetFile::read_row_group(size_t gi, ByteAllowance& allowance) const {
  const Group& g = groups_[gi];
  if (!budget::cells_fit(static_cast<uint64_t>(g.rows), std::max<size_t>(fields_.size(), 1)))
    return AppError("row group too large for memory");
  std::vector<Column> cols(fields_.size());
  try {
    // Columns are independent: decode them side by side.
    parallel_for(fields_.size(), [&](size_t f) {
      const Leaf& leaf = leaves_[field_leaf_[f]];
      Column& c = cols[f];
      if (leaf.kind == ColumnKind::Other) {
        c.kind = ColumnKind::Other;
        c.valid.assign(static_cast<size_t>(g.rows), 0);
        return;
      }
      read_chunk(bytes_, leaf, g.chunks[field_leaf_[f]], g.rows, allowance, c);
    });
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
  return cols;
}

}  // namespace tavlin::formats::parquet
