/*
 * Decodes the pages of Parquet column chunks: headers, compressed bodies and the values in them. A
 * ValueReader is started on a page's value bytes and then hands out values in slices, in order,
 * until the page's count is used up. HybridReader supplies the mixed run-length and bit-packed
 * integers behind dictionary indexes and RLE booleans, while delta encodings are decoded whole at
 * the start. Texts are handed out as views, so the page bytes, the dictionary or the decoded
 * values behind them must stay in place while they are used. Malformed input ends in a
 * DecodeError.
 */
#include "formats/parquet_pages.h"

#include <brotli/decode.h>
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>

#include "base/budget.h"
#include "formats/parquet_format.h"

namespace tavlin::formats::parquet {

using thrift::DecodeError;
using thrift::Reader;
using thrift::Type;

namespace {

// Data page v1, dictionary page (same first two fields) or data page v2 header.
void read_page_sub(Reader& r, PageHeader& h, bool v2) {
  // The same id differs between versions: field 2 is the encoding in v1 and dictionary headers but
  // the null count in v2, where the encoding is field 4. `v2` keeps them apart.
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

// DELTA_BINARY_PACKED integers; advances the cursor past the block data.
void decode_delta(Cursor& c, std::vector<int64_t>& out, size_t max_count, Values& charged_to) {
  uint64_t block = c.varint(), mini = c.varint(), total = c.varint();
  uint64_t zz = c.varint();
  // Undoes zigzag coding, in which 0, 1, 2, 3 stand for 0, -1, 1, -2. For zz = 3 this is 1 ^ -1 =
  // -2.
  int64_t last = static_cast<int64_t>(zz >> 1) ^ -static_cast<int64_t>(zz & 1);
  // Each miniblock must hold a multiple of eight values, so that its packed size is a whole number
  // of bytes at any width. The limit on `block` keeps that size from overflowing.
  if (block == 0 || mini == 0 || block % mini || (block / mini) % 8 || block > (1u << 20) || total > max_count)
    throw DecodeError("bad delta header");
  out.clear();
  // A block of width 0 holds any number of values in a few bytes.
  charged_to.charge(total * sizeof(int64_t));
  out.reserve(static_cast<size_t>(total));
  if (total == 0) return;
  // The first value comes from the header; the blocks hold only differences.
  out.push_back(last);
  uint64_t per_mini = block / mini;
  while (out.size() < total) {
    uint64_t mz = c.varint();
    int64_t min_delta = static_cast<int64_t>(mz >> 1) ^ -static_cast<int64_t>(mz & 1);
    // A block lists a width for every miniblock, even those that no value needs, but the loop
    // below stops before taking the bodies of the latter. A miniblock once begun is taken at full
    // length, padding included, so the cursor ends up right behind the data.
    std::string_view widths = c.take(static_cast<size_t>(mini));
    for (uint64_t m = 0; m < mini && out.size() < total; ++m) {
      int w = static_cast<uint8_t>(widths[m]);
      if (w > 64) throw DecodeError("bad delta bit width");
      std::string_view packed = c.take(static_cast<size_t>(per_mini * static_cast<uint64_t>(w) / 8));
      uint64_t bit = 0;
      for (uint64_t i = 0; i < per_mini && out.size() < total; ++i) {
        uint64_t v = 0;
        // Bits are packed from the lowest up. At width 3 a first byte of 0x88 holds 0 in bits 0 to
        // 2 and 1 in bits 3 to 5, and the third value starts in bit 6 and runs on into the next
        // byte.
        for (int b = 0; b < w; ++b, ++bit)
          if (static_cast<uint8_t>(packed[bit >> 3]) >> (bit & 7) & 1) v |= uint64_t{1} << b;
        // Added as unsigned, because sums may wrap around 64 bits, which would be undefined for
        // signed integers.
        last = static_cast<int64_t>(static_cast<uint64_t>(last) + static_cast<uint64_t>(min_delta) + v);
        out.push_back(last);
      }
    }
  }
}

}  // namespace

// Threads can draw on one allowance at the same time. A failed exchange reloads `left`, so the
// test is repeated against the current balance, which therefore never drops below zero. A refused
// request takes nothing.
bool ByteAllowance::take(uint64_t n) {
  uint64_t left = left_.load(std::memory_order_relaxed);
  do {
    if (n > left) return false;
  } while (!left_.compare_exchange_weak(left, left - n, std::memory_order_relaxed));
  return true;
}

void spend(ByteAllowance& allowance, uint64_t n) {
  if (!allowance.take(n)) throw DecodeError("decoded data too large for memory");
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
  // The sizes are signed in the file, and a negative one would become huge when used as a length.
  if (h.uncompressed < 0 || h.compressed < 0) throw DecodeError("bad page sizes");
  return h;
}

void decompress(int32_t codec, std::string_view in, size_t out_size, PageBuffer& buf) {
  // Tested before the buffer is resized, so an absurd size ends as a decode error and not as a
  // huge allocation. Every codec below must then produce exactly `out_size` bytes.
  if (out_size > budget::max_bytes()) throw DecodeError("page too large for memory");
  char* out = buf.resize(out_size);
  switch (codec) {
    case kCodecUncompressed:
      if (in.size() != out_size) throw DecodeError("page size mismatch");
      if (out_size) std::memcpy(out, in.data(), out_size);
      return;
    case kCodecSnappy: {
      size_t len = 0;
      // The length stored in the snappy data must agree with the expected one before anything is
      // decoded.
      if (snappy_uncompressed_length(in.data(), in.size(), &len) != SNAPPY_OK || len != out_size)
        throw DecodeError("bad snappy page");
      size_t got = out_size;
      if (snappy_uncompress(in.data(), in.size(), out, &got) != SNAPPY_OK || got != out_size)
        throw DecodeError("bad snappy page");
      return;
    }
    case kCodecGzip: {
      z_stream zs{};
      // 15 allows the largest window, and adding 32 makes zlib detect a gzip or zlib header by
      // itself.
      if (inflateInit2(&zs, 15 + 32) != Z_OK) throw DecodeError("zlib init failed");
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      zs.avail_in = static_cast<uInt>(in.size());
      size_t produced = 0;
      int rc = Z_OK;
      for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(out + produced);
        // zlib counts output room in 32 bits, so a larger page is produced over several rounds.
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out_size - produced, UINT32_MAX));
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = static_cast<size_t>(reinterpret_cast<char*>(zs.next_out) - out);
        if (rc == Z_STREAM_END) {
          if (zs.avail_in == 0 || inflateReset(&zs) != Z_OK) break;  // another member may follow
          continue;
        }
        if (rc != Z_OK) break;  // no progress possible: output full or input used up
      }
      inflateEnd(&zs);
      // The last result must be the end of a stream: after a reset, a broken or unfinished further
      // member leaves another code, even if the output is already full. The state is freed before
      // the throw.
      if (rc != Z_STREAM_END || produced != out_size) throw DecodeError("bad gzip page");
      return;
    }
    case kCodecZstd: {
      size_t got = ZSTD_decompress(out, out_size, in.data(), in.size());
      if (ZSTD_isError(got) || got != out_size) throw DecodeError("bad zstd page");
      return;
    }
    case kCodecBrotli: {
      size_t got = out_size;
      if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &got,
                                  reinterpret_cast<uint8_t*>(out)) != BROTLI_DECODER_RESULT_SUCCESS ||
          got != out_size)
        throw DecodeError("bad brotli page");
      return;
    }
    default: throw DecodeError("unsupported compression codec " + std::to_string(codec));
  }
}

HybridReader::HybridReader(std::string_view data, int width) : c_{data}, width_(width) {
  if (width < 0 || width > 32) throw DecodeError("bad bit width");
  // Shifting a 32-bit value by 32 is undefined, hence the separate case. Width 3 gives the mask 7,
  // and width 0 gives 0, so that every value reads as 0.
  mask_ = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

void HybridReader::next_run() {
  // Runs of length zero are passed over, so `left_` is above zero on return; read() and count()
  // need that to make progress.
  do {
    const uint64_t header = c_.varint();
    // The lowest bit tells the kind of run: header 3 is one packed group of eight values, header
    // 16 is one value repeated eight times.
    if (header & 1) {
      const uint64_t groups = header >> 1;
      // Limits `groups` before it is multiplied, so the products below cannot wrap.
      if (groups > c_.left() + 1) throw DecodeError("bit-packed run past the data");
      packed_ = true;
      left_ = groups * 8;
      // A packed run may promise more bytes than remain, since its last group is padded to eight
      // values. What is there is taken, and read() fails only when a value that is asked for lies
      // beyond it.
      bits_ = c_.take(std::min<uint64_t>(groups * static_cast<uint64_t>(width_), c_.left()));
      at_ = 0;
    } else {
      packed_ = false;
      left_ = header >> 1;
      value_ = 0;
      // The repeated value takes as many whole bytes as the width needs, lowest first: two for
      // width 9, none for width 0.
      const std::string_view vb = c_.take(static_cast<size_t>((width_ + 7) / 8));
      for (size_t k = 0; k < vb.size(); ++k) value_ |= static_cast<uint32_t>(static_cast<uint8_t>(vb[k])) << (8 * k);
    }
  } while (left_ == 0);
}

void HybridReader::read(size_t n, uint32_t* out) {
  while (n > 0) {
    if (left_ == 0) next_run();
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, left_));
    if (!packed_) {
      std::fill(out, out + k, value_);
    } else {
      for (size_t i = 0; i < k; ++i, ++at_) {
        const uint64_t bit = at_ * static_cast<uint64_t>(width_);
        const size_t byte = static_cast<size_t>(bit >> 3);
        // Rounds the end of the value up to whole bytes. At width 5 the value with at_ = 3 covers
        // bits 15 to 19, so three bytes must be present.
        if ((bit + static_cast<uint64_t>(width_) + 7) / 8 > bits_.size()) throw DecodeError("bit-packed run truncated");
        uint64_t w = 0;
        // Eight bytes are enough, as 32 bits behind a shift of at most 7 span 39. Near the end
        // fewer are copied, to stay inside the run, and the rest of `w` remains zero. The shift
        // relies on a little-endian host.
        if (width_) std::memcpy(&w, bits_.data() + byte, std::min<size_t>(8, bits_.size() - byte));
        out[i] = static_cast<uint32_t>(w >> (bit & 7)) & mask_;
      }
    }
    out += k;
    n -= k;
    left_ -= k;
  }
}

// Tells how often the current value still repeats without consuming any of it. In a packed run it
// returns 0 and leaves `v` unset.
uint64_t HybridReader::repeated(uint32_t& v) {
  if (left_ == 0) next_run();
  if (packed_) return 0;
  v = value_;
  return left_;
}

// Consumes n values and returns how many equal `v`. A repeated run costs a single comparison
// however long it is; packed values are unpacked in batches through a small buffer.
size_t HybridReader::count(size_t n, uint32_t v) {
  size_t equal = 0;
  uint32_t buf[512];
  while (n > 0) {
    if (left_ == 0) next_run();
    if (!packed_) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, left_));
      if (value_ == v) equal += k;
      n -= k;
      left_ -= k;
      continue;
    }
    const size_t k = std::min<size_t>({n, static_cast<size_t>(std::min<uint64_t>(left_, 512))});
    read(k, buf);
    for (size_t i = 0; i < k; ++i) equal += buf[i] == v;
    // read() has already lowered `left_`, so only `n` is reduced here.
    n -= k;
  }
  return equal;
}

void Values::reserve_values(size_t n) {
  switch (kind) {
    case ColumnKind::Boolean: charge(n); bools.reserve(bools.size() + n); break;
    case ColumnKind::Double: charge(n * sizeof(double)); doubles.reserve(doubles.size() + n); break;
    case ColumnKind::String: charge(n * sizeof(std::string_view)); strs.reserve(strs.size() + n); break;
    case ColumnKind::Other: break;
  }
}

void decode_plain(ColumnKind kind, Cursor& c, size_t n, Values& v) {
  switch (kind) {
    case ColumnKind::Boolean: {
      std::string_view b = c.take((n + 7) / 8);
      v.reserve_values(n);
      for (size_t i = 0; i < n; ++i) v.bools.push_back(static_cast<uint8_t>(b[i >> 3]) >> (i & 7) & 1);
      break;
    }
    case ColumnKind::Double: {
      // Dividing the bytes left, rather than multiplying n by 8, cannot overflow and limits the
      // reservation below to what the data can hold.
      if (n > c.left() / 8) throw DecodeError("page data truncated");
      std::string_view b = c.take(n * 8);
      v.reserve_values(n);
      for (size_t i = 0; i < n; ++i) {
        double d;
        std::memcpy(&d, b.data() + i * 8, 8);
        v.doubles.push_back(d);
      }
      break;
    }
    case ColumnKind::String:
      // Every text has a 4-byte length in front, so n texts need at least 4 * n bytes, even if all
      // are empty.
      if (n > c.left() / 4) throw DecodeError("page data truncated");
      v.reserve_values(n);
      for (size_t i = 0; i < n; ++i) {
        uint32_t len = le32(c.take(4).data());
        v.strs.push_back(c.take(len));
      }
      break;
    case ColumnKind::Other: break;
  }
}

bool is_dictionary_encoding(int32_t encoding) {
  return encoding == kEncodingPlainDictionary || encoding == kEncodingRleDictionary;
}

namespace {

// A page's n values in a delta encoding, decoded whole into v.
void decode_delta_values(int32_t encoding, Cursor& c, size_t n, Values& v) {
  if (v.kind != ColumnKind::String) throw DecodeError("unsupported encoding for this column");
  if (encoding == kEncodingDeltaLengthByteArray) {
    // All lengths come first as one delta sequence, then the texts back to back.
    std::vector<int64_t> lens;
    decode_delta(c, lens, n, v);
    if (lens.size() != n) throw DecodeError("value count mismatch");
    v.reserve_values(n);
    for (int64_t len : lens) {
      if (len < 0) throw DecodeError("negative length");
      v.strs.push_back(c.take(static_cast<size_t>(len)));
    }
    return;
  }
  // Each text is the start of the one before plus a tail of its own: prefix lengths 0 and 3 with
  // the tails "hello" and "p" give "hello" and "help". The first prefix must be 0, because `prev`
  // is still empty.
  std::vector<int64_t> prefix, lens;
  decode_delta(c, prefix, n, v);
  decode_delta(c, lens, n, v);
  if (prefix.size() != n || lens.size() != n) throw DecodeError("value count mismatch");
  v.charge(n * sizeof(std::string));
  v.owned.reserve(n);
  std::string prev;
  for (size_t i = 0; i < n; ++i) {
    if (prefix[i] < 0 || lens[i] < 0 || static_cast<uint64_t>(prefix[i]) > prev.size())
      throw DecodeError("bad prefix length");
    std::string_view tail = c.take(static_cast<size_t>(lens[i]));
    // Each value may repeat all of the one before: a few bytes of input
    // can ask for a great deal of text.
    const uint64_t len = static_cast<uint64_t>(prefix[i]) + tail.size();
    v.charge(len);
    std::string cur = prev.substr(0, static_cast<size_t>(prefix[i]));
    cur.append(tail);
    v.owned.push_back(cur);
    prev = std::move(cur);
  }
  v.reserve_values(n);
  // The views point into `owned`, so they are made only once it is complete; it must not change
  // while they are in use.
  for (const std::string& s : v.owned) v.strs.push_back(s);
}

}  // namespace

// Prepares for the n values of one page, whose encoded bytes `data` holds. Most encodings only set
// a source and a cursor here, and read() decodes later; the delta encodings fill `whole` at once,
// which must then stay untouched until the next start().
void ValueReader::start(ColumnKind kind, int32_t encoding, std::string_view data, size_t n, const Values* dict,
                        bool refs, Values& whole) {
  kind_ = kind;
  refs_ = refs;
  c_ = Cursor{data};
  n_ = n;
  at_ = 0;
  dict_ = dict;
  whole_ = nullptr;
  whole.clear();  // the last page's, if any
  switch (encoding) {
    case kEncodingPlain: source_ = Source::Plain; return;
    case kEncodingPlainDictionary:
    case kEncodingRleDictionary: {
      if (!dict) throw DecodeError("dictionary page missing");
      source_ = Source::Dictionary;
      // Dictionary data begins with one byte giving the index width. With no values that byte may
      // be absent, so it is not read.
      const int width = n ? c_.byte() : 0;
      hybrid_ = HybridReader(data.substr(c_.pos), width);
      return;
    }
    case kEncodingRle: {
      if (kind != ColumnKind::Boolean) throw DecodeError("RLE values only for booleans");
      source_ = Source::RleBool;
      // Unlike dictionary indexes, RLE booleans have the byte length of their runs in front and a
      // fixed width of 1.
      const uint32_t len = le32(c_.take(4).data());
      hybrid_ = HybridReader(c_.take(len), 1);
      return;
    }
    case kEncodingByteStreamSplit:
      if (kind != ColumnKind::Double) throw DecodeError("unsupported encoding for this column");
      // Ensures 8 * n bytes, which read() relies on when it indexes the streams without a check of
      // its own.
      if (n > data.size() / 8) throw DecodeError("page data truncated");
      source_ = Source::ByteStreamSplit;
      return;
    case kEncodingDeltaLengthByteArray:
    case kEncodingDeltaByteArray:
      decode_delta_values(encoding, c_, n, whole);
      source_ = Source::Whole;
      whole_ = &whole;
      return;
    default: throw DecodeError("unsupported encoding " + std::to_string(encoding));
  }
}

void ValueReader::read(size_t k, RowRunValues& run, ValueSlice& buf) {
  // `at_` never exceeds `n_`, so the subtraction cannot wrap.
  if (k > n_ - at_) throw DecodeError("value count mismatch");
  const size_t from = at_;
  at_ += k;
  if (source_ == Source::Whole) {
    run.texts = whole_->strs.data() + from;
    return;
  }
  if (source_ == Source::Dictionary) {
    buf.refs.resize(k);
    hybrid_.read(k, buf.refs.data());
    const size_t dn = dict_->size();
    // Checked before the indexes are either looked up below or handed out, so that whoever uses
    // them can index the dictionary directly.
    for (uint32_t idx : buf.refs)
      if (idx >= dn) throw DecodeError("dictionary index out of range");
    // With references wanted, the indexes themselves are the result and no value is copied.
    if (refs_) {
      run.dict_refs = buf.refs.data();
      return;
    }
  }
  switch (kind_) {
    case ColumnKind::Boolean:
      buf.bools.resize(k);
      if (source_ == Source::Dictionary) {
        for (size_t i = 0; i < k; ++i) buf.bools[i] = dict_->bools[buf.refs[i]];
      } else if (source_ == Source::RleBool) {
        // `refs` serves only as scratch space here, because the run reader yields 32-bit integers.
        buf.refs.resize(k);
        hybrid_.read(k, buf.refs.data());
        for (size_t i = 0; i < k; ++i) buf.bools[i] = static_cast<uint8_t>(buf.refs[i]);
      } else {
        // Bits from `from` on, LSB first; the cursor stays at the page's start.
        if ((from + k + 7) / 8 > c_.d.size()) throw DecodeError("page data truncated");
        // With `from` 10 and k 3 these are bits 2 to 4 of byte 1. A slice may start inside a byte,
        // which is why the position comes from `from` and not from the cursor.
        for (size_t i = 0; i < k; ++i) {
          const size_t bit = from + i;
          buf.bools[i] = static_cast<uint8_t>(c_.d[bit >> 3]) >> (bit & 7) & 1;
        }
      }
      // `run` points into `buf`, so the slice holds only until the buffer is filled again.
      run.bools = buf.bools.data();
      return;
    case ColumnKind::Double:
      buf.doubles.resize(k);
      if (source_ == Source::Dictionary) {
        for (size_t i = 0; i < k; ++i) buf.doubles[i] = dict_->doubles[buf.refs[i]];
      } else if (source_ == Source::ByteStreamSplit) {
        for (size_t i = 0; i < k; ++i) {
          unsigned char b[8];
          // Byte s of all values lies together in a stream of `n_` bytes. With 100 values, value 5
          // is gathered from the offsets 5, 105 and so on up to 705.
          for (size_t s = 0; s < 8; ++s) b[s] = static_cast<unsigned char>(c_.d[s * n_ + from + i]);
          std::memcpy(&buf.doubles[i], b, 8);
        }
      } else {
        if (k > c_.left() / 8) throw DecodeError("page data truncated");
        // Here the cursor does move, so the next call goes on where this slice ended.
        std::memcpy(buf.doubles.data(), c_.take(k * 8).data(), k * 8);
      }
      run.doubles = buf.doubles.data();
      return;
    case ColumnKind::String:
      buf.strs.resize(k);
      if (source_ == Source::Dictionary) {
        for (size_t i = 0; i < k; ++i) buf.strs[i] = dict_->strs[buf.refs[i]];
      } else {
        for (size_t i = 0; i < k; ++i) {
          // The texts have varying lengths, so a slice can be found only by reading on from the
          // previous one; the views refer to the page's bytes.
          const uint32_t len = le32(c_.take(4).data());
          buf.strs[i] = c_.take(len);
        }
      }
      run.texts = buf.strs.data();
      return;
    case ColumnKind::Other: return;
  }
}

}  // namespace tavlin::formats::parquet
