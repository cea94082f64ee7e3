/*
 * Encodes columns into pages and streams them to a byte sink, keeping each chunk's offsets and
 * sizes for the footer that finish writes last. A column is turned by encode_chunk into one chunk,
 * with indices if build_dictionary accepts it and plain values otherwise, and put_chunk appends
 * it. The encoding steps are static and count offsets from the chunk's own start, so several
 * threads can run them at once, while position_ and groups_ belong to the calling thread. Each
 * group goes through begin_row_group, its columns in field order and end_row_group, and finish
 * comes last; in_group_ and finished_ guard that order.
 */
#include "formats/parquet_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "base/parallel.h"
#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

namespace {

template <class Out>
void put_u32(Out& out, uint32_t v) {
  // Lowest byte first, whatever the host: 300 gives 2C 01 00 00.
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out.append(b, 4);
}

template <class Out>
void put_varint(Out& out, uint64_t v) {
  // Seven bits per byte, lowest first, the top bit set while more follow: 300 becomes AC 02.
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Levels v[0, stored) followed by zeros up to n.
class Levels {
 public:
  // Capping stored at n keeps reads inside both bounds; v may be null when stored is 0, as it is
  // then not read.
  Levels(const uint8_t* v, size_t stored, size_t n) : v_(v), stored_(std::min(stored, n)), n_(n) {}
  size_t size() const { return n_; }
  uint8_t operator[](size_t i) const { return i < stored_ ? v_[i] : 0; }
  // The end of the run of equal levels starting at i, at most `limit`; the
  // zeros past the stored ones are one step.
  size_t run_end(size_t i, size_t limit) const {
    if (i >= stored_) return limit;
    const uint8_t x = v_[i];
    size_t e = i + 1;
    while (e < limit && e < stored_ && v_[e] == x) ++e;
    // A run of zeros that reaches the last stored level goes on through the implied ones: with
    // 1,0,0 stored and n = 10, the run from 1 ends at 10.
    if (e == stored_ && x == 0) e = limit;
    return std::min(e, limit);
  }

 private:
  const uint8_t* v_;
  size_t stored_, n_;
};

// RLE / bit-packed hybrid of 0/1 levels (bit width 1): runs of 8 or more equal
// values become RLE runs, the rest bit-packed groups of 8.
template <class Out>
void encode_levels(const Levels& v, Out& out) {
  const size_t n = v.size();
  size_t i = 0;
  while (i < n) {
    size_t run = v.run_end(i, n) - i;
    // A short run also becomes RLE when it ends the input, as it then needs no padding. The header
    // is the count shifted left with a low bit of 0, then the level itself, which must be 0 or 1:
    // ten ones give 14 01.
    if (run >= 8 || i + run == n) {
      put_varint(out, static_cast<uint64_t>(run) << 1);
      out.push_back(static_cast<char>(v[i]));
      i += run;
      continue;
    }
    // Bit-pack groups until a group of 8 equal values starts.
    size_t start = i;
    size_t groups = 0;
    while (i < n) {
      size_t same = v.run_end(i, std::min(n, i + 8)) - i;
      // Eight equal levels end the packed stretch so that the outer loop can start an RLE run
      // there. The groups > 0 test makes sure that i moves on at least once.
      if (same == 8 && groups > 0) break;
      i = std::min(n, i + 8);
      ++groups;
    }
    // A low bit of 1 marks packed groups: the levels 1,0,1 alone make one group, written 03 05.
    put_varint(out, (static_cast<uint64_t>(groups) << 1) | 1);
    for (size_t g = 0; g < groups; ++g) {
      uint8_t byte = 0;
      for (size_t k = 0; k < 8; ++k) {
        size_t at = start + g * 8 + k;
        // Only the group that ends the input can be short; its missing levels stay zero bits, so
        // padding never falls between real levels.
        if (at < i && v[at]) byte |= static_cast<uint8_t>(1u << k);
      }
      out.push_back(static_cast<char>(byte));
    }
  }
}

}  // namespace

ParquetWriter::ParquetWriter(ByteSink& sink, std::vector<Field> fields, std::string created_by)
    : sink_(sink), fields_(std::move(fields)), created_by_(std::move(created_by)) {}

Status ParquetWriter::put(std::string_view bytes) {
  // put_chunk takes position_ as the base of file offsets, so every byte for the sink has to pass
  // through here.
  position_ += bytes.size();
  return sink_.write(bytes);
}

Status ParquetWriter::start() {
  // Reached from each begin_row_group and from finish, so that a file without row groups gets its
  // leading magic too.
  if (started_) return ok_status();
  started_ = true;
  for (const Field& f : fields_)
    if (f.kind == ColumnKind::Other) return AppError("column type cannot be written: " + f.name);
  return put("PAR1");
}

Status ParquetWriter::begin_row_group(uint64_t rows) {
  if (in_group_ || finished_) return AppError("row group out of order");
  if (auto s = start(); !s) return s;
  // The footer stores row counts as i64.
  if (rows > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return AppError("too many rows");
  groups_.push_back({static_cast<int64_t>(rows), {}});
  in_group_ = true;
  return ok_status();
}

// Appends one data page for rows [begin, end) to `out`: header, length of the levels, levels, then
// the values of the defined rows alone. The page is built in `body` first because the header in
// front of it carries its size; an error therefore leaves `out` as it was. `body` is scratch,
// cleared here and reused from page to page.
Status ParquetWriter::write_page(const Column& c, size_t begin, size_t end, Text& body,
                                 const CountedVector<uint32_t>* dict_index, int dict_width, Text& out) {
  // Rows past the stored ones are null: they cost their levels' runs only.
  const size_t stored = std::clamp(c.stored(), begin, end);
  body.clear();
  body.append(4, '\0');  // the levels' length, once known
  encode_levels(Levels(stored > begin ? c.valid.data() + begin : nullptr, stored - begin, end - begin), body);
  const size_t levels = body.size() - 4;
  if (levels > UINT32_MAX) return AppError("page too large");
  for (int k = 0; k < 4; ++k) body[k] = static_cast<char>(levels >> (8 * k));
  if (dict_index) {
    // Dictionary indices of the defined values, bit-packed in groups of 8.
    body.push_back(static_cast<char>(dict_width));
    size_t defined = 0;
    for (size_t i = begin; i < stored; ++i) defined += c.valid[i];
    size_t groups = (defined + 7) / 8;
    // An all-null page ends after the width byte, with no run at all.
    if (groups) {
      put_varint(body, (static_cast<uint64_t>(groups) << 1) | 1);
      size_t at = body.size();
      body.append(groups * static_cast<size_t>(dict_width), '\0');
      // LSB first: whole bytes leave a 64-bit accumulator as they fill.
      char* p = body.data() + at;
      // Fewer than 8 bits are left over before each index is added, and an index has at most 16
      // (kMaxDictionaryEntries is 1 << 16), so acc cannot overflow. Indices 1, 0, 2 at width 2
      // gather to 0x21 in 6 bits.
      uint64_t acc = 0;
      int bits = 0;
      const uint32_t* idx = dict_index->data();
      for (size_t i = begin; i < stored; ++i) {
        if (!c.valid[i]) continue;
        acc |= static_cast<uint64_t>(idx[i]) << bits;
        bits += dict_width;
        while (bits >= 8) {
          *p++ = static_cast<char>(acc);
          acc >>= 8;
          bits -= 8;
        }
      }
      // The last partial byte. What follows it up to the end of the group of 8 keeps the zeros
      // from append: in the example above, 21 is followed by one 00.
      if (bits) *p = static_cast<char>(acc);
    }
  } else switch (c.kind) {
    case ColumnKind::Boolean: {
      // One bit per defined row, lowest bit first. Nulls take no bit, so true, null, false, true
      // packs the bits 1,0,1 into 05.
      uint8_t byte = 0;
      int bit = 0;
      for (size_t i = begin; i < stored; ++i) {
        if (!c.valid[i]) continue;
        if (c.bools[i]) byte |= static_cast<uint8_t>(1u << bit);
        if (++bit == 8) {
          body.push_back(static_cast<char>(byte));
          byte = 0;
          bit = 0;
        }
      }
      if (bit) body.push_back(static_cast<char>(byte));
      break;
    }
    case ColumnKind::Double: {
      size_t defined = 0;
      // Counting first lets the body grow once to its exact size. The second pass writes through a
      // bare pointer, so both must skip the same rows.
      for (size_t i = begin; i < stored; ++i) defined += c.valid[i];
      size_t at = body.size();
      body.resize(at + 8 * defined);
      char* p = body.data() + at;
      for (size_t i = begin; i < stored; ++i) {
        if (!c.valid[i]) continue;
        std::memcpy(p, &c.doubles[i], 8);  // little-endian host
        p += 8;
      }
      break;
    }
    case ColumnKind::String: {
      // Sized in a first pass like the doubles; each text takes its length in 4 bytes and then its
      // own, so "ab" adds 6.
      size_t bytes = 0;
      for (size_t i = begin; i < stored; ++i)
        if (c.valid[i]) bytes += 4 + c.str(i).size();
      size_t at = body.size();
      body.resize(at + bytes);
      char* p = body.data() + at;
      for (size_t i = begin; i < stored; ++i) {
        if (!c.valid[i]) continue;
        std::string_view s = c.str(i);
        // The cast loses nothing: encode_chunk refuses texts longer than INT32_MAX - 64 before it
        // asks for their page.
        uint32_t n = static_cast<uint32_t>(s.size());
        const char len[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                             static_cast<char>(n >> 24)};
        std::memcpy(p, len, 4);
        std::memcpy(p + 4, s.data(), s.size());
        p += 4 + s.size();
      }
      break;
    }
    case ColumnKind::Other: return AppError("column type cannot be written");
  }
  // The header holds sizes as i32, so this has to come before the casts below.
  if (body.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return AppError("page too large");
  thrift::Writer h;
  h.field_i32(1, kPageData);
  h.field_i32(2, static_cast<int32_t>(body.size()));
  h.field_i32(3, static_cast<int32_t>(body.size()));
  h.begin_struct(5);
  // The count includes the nulls; a reader tells them apart by the levels.
  h.field_i32(1, static_cast<int32_t>(end - begin));
  h.field_i32(2, dict_index ? kEncodingRleDictionary : kEncodingPlain);
  h.field_i32(3, kEncodingRle);
  h.field_i32(4, kEncodingRle);
  h.end_struct();
  h.stop();
  out += h.bytes();
  out += body;
  return ok_status();
}

// Numbers the distinct values by first appearance, which is also their order in `dict`. On false,
// `index` and `dict` may be half filled and must not be used.
bool ParquetWriter::build_dictionary(const Column& c, CountedVector<uint32_t>& index, Text& dict,
                                     uint32_t& entries) {
  if (c.kind != ColumnKind::String && c.kind != ColumnKind::Double) return false;
  // Judged over all rows; indexed over the stored ones (the rest are null).
  const size_t n = c.size(), stored = c.stored();
  // Null rows keep index 0, which write_page skips by looking at `valid`.
  index.assign(stored, 0);
  dict.clear();
  // Texts keyed by their bytes, floats by their bit pattern (so -0.0, 0.0 and
  // every NaN keep their exact values).
  std::unordered_map<std::string_view, uint32_t> texts;
  std::unordered_map<uint64_t, uint32_t> floats;
  uint32_t next = 0;
  for (size_t i = 0; i < stored; ++i) {
    if (!c.valid[i]) continue;
    uint32_t id;
    if (c.kind == ColumnKind::String) {
      std::string_view v = c.str(i);
      // The keys are views into the column, which must therefore not change while the map is in
      // use.
      auto [it, fresh] = texts.try_emplace(v, next);
      id = it->second;
      if (fresh) {
        // A length beyond 32 bits cannot get out cut short, because such a text also exceeds
        // kMaxDictionaryBytes below and the dictionary is dropped.
        put_u32(dict, static_cast<uint32_t>(v.size()));
        dict.append(v);
      }
    } else {
      uint64_t bits;
      std::memcpy(&bits, &c.doubles[i], 8);
      auto [it, fresh] = floats.try_emplace(bits, next);
      id = it->second;
      if (fresh) dict.append(reinterpret_cast<const char*>(&c.doubles[i]), 8);
    }
    // Only a fresh value has id == next, so the limits are tested once per entry. With 10 rows, n
    // / 2 + 1 is 6 and the seventh distinct value gives up.
    if (id == next) {
      ++next;
      // Not worth it (or too large for one page): plain values instead.
      if (dict.size() > kMaxDictionaryBytes || next > kMaxDictionaryEntries || next > n / 2 + 1) return false;
    }
    index[i] = id;
  }
  entries = next;
  // A chunk without any defined value goes out as plain pages of nulls.
  return next > 0;
}

Status ParquetWriter::check_shape(ColumnKind kind, uint64_t rows, size_t index) const {
  if (!in_group_) return AppError("no row group started");
  const GroupMeta& g = groups_.back();
  // The chunks already put say which field is next, and `index` looks ahead from there: with 2
  // chunks put, index 1 means fields_[3].
  if (g.chunks.size() + index >= fields_.size()) return AppError("more columns than fields");
  const Field& f = fields_[g.chunks.size() + index];
  if (kind != f.kind || rows != static_cast<uint64_t>(g.rows)) return AppError("column does not match its field");
  return ok_status();
}

Status ParquetWriter::check_column(const Column& c, size_t index) const {
  return check_shape(c.kind, c.size(), index);
}

Status ParquetWriter::encode_column(const Column& column, Encoded& out) {
  // Kept beside the chunk because no field is known here; put_encoded checks them later.
  out.kind_ = column.kind;
  out.rows_ = column.size();
  return encode_chunk(column, static_cast<int64_t>(column.size()), out.chunk_);
}

Status ParquetWriter::set_field_kind(size_t i, ColumnKind kind) {
  // The footer gives one kind per field for the whole file, so a change is refused once a chunk of
  // field i may exist: in a second group, or when the first holds more than i chunks.
  if (i >= fields_.size() || kind == ColumnKind::Other || groups_.size() > 1 ||
      (!groups_.empty() && groups_.back().chunks.size() > i))
    return AppError("field type cannot change here");
  fields_[i].kind = kind;
  return ok_status();
}

Status ParquetWriter::put_encoded(Encoded& chunk) {
  if (auto s = check_shape(chunk.kind_, chunk.rows_, 0); !s) return s;
  return put_chunk(chunk.chunk_);
}

Status ParquetWriter::write_column(const Column& c) {
  if (auto s = check_column(c, 0); !s) return s;
  Chunk chunk;
  if (auto s = encode_chunk(c, groups_.back().rows, chunk); !s) return s;
  return put_chunk(chunk);
}

Status ParquetWriter::write_columns(std::vector<Column> columns) {
  // All columns are checked before any is encoded, so a mismatch writes nothing.
  for (size_t i = 0; i < columns.size(); ++i)
    if (auto s = check_column(columns[i], i); !s) return s;
  const int64_t rows = groups_.back().rows;
  std::vector<Chunk> chunks(columns.size());
  std::vector<Status> encoded(columns.size(), ok_status());
  // Each task touches only the slots of its own i, so no lock is needed. Errors are kept and
  // looked at afterwards in field order.
  parallel_for(columns.size(), [&](size_t i) {
    encoded[i] = encode_chunk(columns[i], rows, chunks[i]);
    columns[i] = Column{};
  });
  uint64_t total = 0;
  for (const Chunk& c : chunks) total += c.bytes.size();
  sink_.expect(total);
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (!encoded[i]) return encoded[i];
    if (auto s = put_chunk(chunks[i]); !s) return s;
    Text().swap(chunks[i].bytes);  // written: free it before the next
  }
  return ok_status();
}

Status ParquetWriter::put_chunk(Chunk& chunk) {
  // A copy is shifted to file offsets, and before put moves position_. The file's first chunk
  // starts at 4, after the magic, so its data_offset of 50 becomes 54.
  ChunkMeta meta = chunk.meta;
  meta.offset += static_cast<int64_t>(position_);
  meta.data_offset += static_cast<int64_t>(position_);
  if (auto s = put(chunk.bytes); !s) return s;
  // Recorded once the sink has taken the bytes; the longer list is what moves check_shape on to
  // the next field.
  groups_.back().chunks.push_back(meta);
  return ok_status();
}

Status ParquetWriter::encode_chunk(const Column& c, int64_t rows, Chunk& chunk) {
  ChunkMeta& meta = chunk.meta;
  Text& out = chunk.bytes;
  meta.offset = 0;
  meta.values = rows;
  Text body;
  size_t begin = 0, n = c.size();
  const size_t stored = c.stored();
  CountedVector<uint32_t> index;
  int width = 0;
  uint32_t entries = 0;
  // `body` holds the dictionary first and serves as page scratch later, so the dictionary must be
  // copied to `out` before write_page clears it.
  if (build_dictionary(c, index, body, entries)) {
    // Dictionary page (PLAIN values), then pages of indices.
    meta.dict = true;
    while ((uint64_t{1} << width) < entries) ++width;
    // The loop finds the smallest width that tells the entries apart, 3 bits for 5 entries and 8
    // for 256. A single entry gives 0, which is raised to 1.
    if (width == 0) width = 1;
    thrift::Writer h;
    h.field_i32(1, kPageDictionary);
    h.field_i32(2, static_cast<int32_t>(body.size()));
    h.field_i32(3, static_cast<int32_t>(body.size()));
    h.begin_struct(7);
    h.field_i32(1, static_cast<int32_t>(entries));
    h.field_i32(2, kEncodingPlain);
    h.end_struct();
    h.stop();
    out += h.bytes();
    out += body;
    meta.data_offset = static_cast<int64_t>(out.size());
    // Pages are cut by rows here: at no more than 16 bits each, the indices of one page stay
    // within 512 KiB.
    constexpr size_t kDictPageRows = 256 * 1024;
    // This ends with begin == n, so the plain loop further down does nothing for a dictionary
    // chunk.
    while (begin < n) {
      size_t end = std::min(n, begin + kDictPageRows);
      if (auto s = write_page(c, begin, end, body, &index, width, out); !s) return s;
      begin = end;
    }
  } else {
    meta.data_offset = meta.offset;
    // Plain values: about as many bytes as the values themselves.
    size_t plain = stored / 4 + 64;
    if (c.kind == ColumnKind::Double) plain += 8 * stored;
    else if (c.kind == ColumnKind::String) plain += c.bytes.size() + 4 * stored;
    else plain += stored / 8;
    out.reserve(plain);
  }
  // Pages end near kPageBytes of values; each holds at least one row, and a
  // page's row count must fit an i32.
  constexpr size_t kMostPageRows = size_t{1} << 30;
  while (begin < n) {
    size_t end = begin, bytes = 0;
    // The size is tested before a row is added, so the last value may run past kPageBytes and a
    // larger text still gets its page. Doubles without nulls fill a page with 131072 rows.
    while (end < stored && bytes < kPageBytes && end - begin < kMostPageRows) {
      if (c.valid[end]) {
        bytes += c.kind == ColumnKind::Double ? 8 : c.kind == ColumnKind::String ? 4 + c.str(end).size() : 1;
      } else {
        bytes += 1;
      }
      if (c.kind == ColumnKind::String && c.valid[end] && c.str(end).size() > static_cast<size_t>(INT32_MAX) - 64)
        return AppError("text too long for one page");
      ++end;
    }
    if (end >= stored && bytes < kPageBytes) {
      // Nulls past the stored rows: a byte each, taken at once.
      const size_t more = std::min({n - end, kPageBytes - bytes, kMostPageRows - (end - begin)});
      end += more;
    }
    if (auto s = write_page(c, begin, end, body, nullptr, 0, out); !s) return s;
    begin = end;
  }
  meta.size = static_cast<int64_t>(out.size());
  return ok_status();
}

Status ParquetWriter::end_row_group() {
  if (!in_group_) return AppError("no row group started");
  // finish pairs chunk i with field i, so a group must have them all.
  if (groups_.back().chunks.size() != fields_.size()) return AppError("row group misses columns");
  in_group_ = false;
  return ok_status();
}

Status ParquetWriter::finish() {
  if (in_group_ || finished_) return AppError("cannot finish here");
  if (auto s = start(); !s) return s;
  finished_ = true;
  thrift::Writer m;
  m.field_i32(1, 1);
  // The root comes first and the fields follow as its children, hence the extra element. A list
  // has no end mark, so its count must match what is written after it.
  m.begin_list(2, thrift::Type::Struct, fields_.size() + 1);
  m.begin_list_struct();  // root
  m.field_binary(4, "schema");
  m.field_i32(5, static_cast<int32_t>(fields_.size()));
  m.end_struct();
  for (const Field& f : fields_) {
    m.begin_list_struct();
    m.field_i32(1, f.kind == ColumnKind::Boolean ? kTypeBoolean
                   : f.kind == ColumnKind::Double ? kTypeDouble
                                                   : kTypeByteArray);
    m.field_i32(3, kRepetitionOptional);
    m.field_binary(4, f.name);
    if (f.kind == ColumnKind::String) {
      m.field_i32(6, kConvertedUtf8);
      m.begin_struct(10);  // LogicalType: STRING
      m.begin_struct(1);
      m.end_struct();
      m.end_struct();
    }
    m.end_struct();
  }
  int64_t total_rows = 0;
  for (const GroupMeta& g : groups_) total_rows += g.rows;
  m.field_i64(3, total_rows);
  m.begin_list(4, thrift::Type::Struct, groups_.size());
  for (const GroupMeta& g : groups_) {
    m.begin_list_struct();
    m.begin_list(1, thrift::Type::Struct, g.chunks.size());
    int64_t group_bytes = 0;
    for (size_t i = 0; i < g.chunks.size(); ++i) {
      const ChunkMeta& c = g.chunks[i];
      const Field& f = fields_[i];
      group_bytes += c.size;
      m.begin_list_struct();
      m.field_i64(2, c.offset);
      m.begin_struct(3);
      m.field_i32(1, f.kind == ColumnKind::Boolean ? kTypeBoolean
                     : f.kind == ColumnKind::Double ? kTypeDouble
                                                     : kTypeByteArray);
      // The count has to agree with the two or three list_i32 calls below.
      m.begin_list(2, thrift::Type::I32, c.dict ? 3 : 2);
      m.list_i32(kEncodingPlain);
      m.list_i32(kEncodingRle);
      if (c.dict) m.list_i32(kEncodingRleDictionary);
      m.begin_list(3, thrift::Type::Binary, 1);
      m.list_binary(f.name);
      m.field_i32(4, kCodecUncompressed);
      m.field_i64(5, c.values);
      // Both sizes are the same because nothing is compressed; they include the page headers and
      // the dictionary page.
      m.field_i64(6, c.size);
      m.field_i64(7, c.size);
      m.field_i64(9, c.data_offset);
      // The dictionary page opens the chunk, so the chunk's offset is its offset as well.
      if (c.dict) m.field_i64(11, c.offset);
      m.end_struct();
      m.end_struct();
    }
    m.field_i64(2, group_bytes);
    m.field_i64(3, g.rows);
    if (!g.chunks.empty()) m.field_i64(5, g.chunks.front().offset);
    m.field_i64(6, group_bytes);
    m.end_struct();
  }
  m.field_binary(6, created_by_);
  m.stop();
  std::string tail = std::move(m.bytes());
  if (tail.size() > UINT32_MAX) return AppError("metadata too large");
  // The length covers the metadata alone, so it is taken before anything is appended. Readers
  // start from the end of the file: magic, then length, then back to the metadata.
  put_u32(tail, static_cast<uint32_t>(tail.size()));
  tail += "PAR1";
  return put(tail);
}

}  // namespace tavlin::formats::parquet
