#pragma once
// Parquet files written field by field, to forge the shapes a hostile project
// may take: row counts no writer would give, pages that claim far more than
// they hold, long runs and missing pages. Header-only: the reader's tests and
// the fuzz seed writer both use it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::testing::forge {

namespace pq = formats::parquet;
using formats::thrift::Type;
using formats::thrift::Writer;

struct Field {
  std::string name;
  int32_t type = pq::kTypeBoolean;
  bool optional = true;
  bool utf8 = false;  // BYTE_ARRAY marked as UTF-8 text
};

struct Chunk {
  std::string pages;    // page headers and bodies, back to back
  int32_t codec = pq::kCodecUncompressed;
  bool dictionary = false;  // the first page is a dictionary page
};

struct Group {
  int64_t rows = 0;
  std::vector<Chunk> chunks;  // one per field
};

inline void put_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline void put_varint(std::string& s, uint64_t v) {
  while (v >= 0x80) {
    s.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  s.push_back(static_cast<char>(v));
}

// An RLE run of the hybrid encoding: `count` times `value`, `width` bits wide.
inline std::string rle_run(uint64_t count, uint32_t value, int width) {
  std::string s;
  put_varint(s, count << 1);
  for (int b = 0; b < (width + 7) / 8; ++b) s.push_back(static_cast<char>(value >> (8 * b)));
  return s;
}

// Definition levels of a data page v1: the 4-byte length, then the runs.
inline std::string levels(const std::string& runs) {
  std::string s;
  put_u32(s, static_cast<uint32_t>(runs.size()));
  return s + runs;
}

// One page: header and body. `uncompressed` defaults to the body's size.
inline std::string page(int32_t type, int32_t num_values, int32_t encoding, const std::string& body,
                        int64_t uncompressed = -1) {
  Writer w;
  w.field_i32(1, type);
  w.field_i32(2, static_cast<int32_t>(uncompressed < 0 ? static_cast<int64_t>(body.size()) : uncompressed));
  w.field_i32(3, static_cast<int32_t>(body.size()));
  w.begin_struct(type == pq::kPageDictionary ? 7 : 5);
  w.field_i32(1, num_values);
  w.field_i32(2, encoding);
  if (type != pq::kPageDictionary) {
    w.field_i32(3, pq::kEncodingRle);
    w.field_i32(4, pq::kEncodingRle);
  }
  w.end_struct();
  w.stop();
  return w.bytes() + body;
}

inline std::string data_page(int32_t num_values, int32_t encoding, const std::string& body, int64_t uncompressed = -1) {
  return page(pq::kPageData, num_values, encoding, body, uncompressed);
}

inline std::string dictionary_page(int32_t num_values, const std::string& body, int64_t uncompressed = -1) {
  return page(pq::kPageDictionary, num_values, pq::kEncodingPlain, body, uncompressed);
}

// A whole file: "PAR1", the chunks of every group, the footer.
inline std::string file(const std::vector<Field>& fields, const std::vector<Group>& groups) {
  std::string body = "PAR1";
  struct Placed {
    int64_t offset, size;
  };
  std::vector<std::vector<Placed>> placed;
  for (const Group& g : groups) {
    auto& p = placed.emplace_back();
    for (const Chunk& c : g.chunks) {
      p.push_back({static_cast<int64_t>(body.size()), static_cast<int64_t>(c.pages.size())});
      body += c.pages;
    }
  }
  Writer m;
  m.field_i32(1, 1);
  m.begin_list(2, Type::Struct, fields.size() + 1);
  m.begin_list_struct();
  m.field_binary(4, "schema");
  m.field_i32(5, static_cast<int32_t>(fields.size()));
  m.end_struct();
  for (const Field& f : fields) {
    m.begin_list_struct();
    m.field_i32(1, f.type);
    m.field_i32(3, f.optional ? pq::kRepetitionOptional : pq::kRepetitionRequired);
    m.field_binary(4, f.name);
    if (f.utf8) m.field_i32(6, pq::kConvertedUtf8);
    m.end_struct();
  }
  int64_t total = 0;
  for (const Group& g : groups) total = static_cast<int64_t>(static_cast<uint64_t>(total) + static_cast<uint64_t>(g.rows));
  m.field_i64(3, total);
  m.begin_list(4, Type::Struct, groups.size());
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    const Group& g = groups[gi];
    m.begin_list_struct();
    m.begin_list(1, Type::Struct, g.chunks.size());
    for (size_t c = 0; c < g.chunks.size(); ++c) {
      const Placed& p = placed[gi][c];
      m.begin_list_struct();
      m.field_i64(2, p.offset);
      m.begin_struct(3);
      m.field_i32(1, c < fields.size() ? fields[c].type : 0);
      m.field_i32(4, g.chunks[c].codec);
      m.field_i64(5, g.rows);
      m.field_i64(7, p.size);
      m.field_i64(9, p.offset);
      if (g.chunks[c].dictionary) m.field_i64(11, p.offset);
      m.end_struct();
      m.end_struct();
    }
    m.field_i64(2, 0);
    m.field_i64(3, g.rows);
    m.end_struct();
  }
  m.stop();
  body += m.bytes();
  put_u32(body, static_cast<uint32_t>(m.bytes().size()));
  return body + "PAR1";
}

// A named forged file and what opening it as a project must give: "ok", or
// the refusal's outermost message.
struct Shape {
  std::string name;
  std::string parquet;
  std::string outcome;
  uint64_t rows = 0;  // of the table, when it opens
};

// Rows of one optional column with every cell null, in pages of at most
// 2^31 - 1 rows, each page one RLE run.
inline Chunk null_chunk(int64_t rows) {
  Chunk c;
  while (rows > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
    c.pages += data_page(n, pq::kEncodingPlain, levels(rle_run(static_cast<uint64_t>(n), 0, 1)));
    rows -= n;
  }
  return c;
}

// A required text column of `rows` rows that all take the one value of the
// dictionary: a dictionary page, then one data page whose indexes are one run.
inline Chunk one_value_dictionary_chunk(int32_t rows) {
  Chunk c;
  std::string dict;
  put_u32(dict, 1);
  dict += "x";
  c.pages = dictionary_page(1, dict);
  c.pages += data_page(rows, pq::kEncodingRleDictionary, std::string(1, '\x01') + rle_run(static_cast<uint64_t>(rows), 0, 1));
  c.dictionary = true;
  return c;
}

// A table of 16,384 columns x 1,048,576 rows whose only cells are the first
// row's first column and the last row's last column, both true.
inline std::string sparse_file() {
  constexpr int kCols = 16384;
  constexpr int32_t kRows = 1 << 20;
  std::vector<Field> fields;
  Group g{kRows, {}};
  for (int c = 0; c < kCols; ++c) {
    fields.push_back({"c" + std::to_string(c), pq::kTypeBoolean});
    std::string body;
    if (c == 0) {
      body = levels(rle_run(1, 1, 1) + rle_run(kRows - 1, 0, 1)) + std::string(1, '\x01');
    } else if (c == kCols - 1) {
      std::string runs = rle_run(kRows - 8, 0, 1);
      put_varint(runs, 1 << 1 | 1);  // one bit-packed group of eight: the last is set
      runs.push_back(static_cast<char>(0x80));
      body = levels(runs) + std::string(1, '\x01');
    } else {
      body = levels(rle_run(kRows, 0, 1));
    }
    Chunk ch;
    ch.pages = data_page(kRows, pq::kEncodingPlain, body);
    g.chunks.push_back(ch);
  }
  return file(fields, {g});
}

// The forged shapes, each with its outcome under a budget of a few GiB.
inline std::vector<Shape> shapes() {
  const Field text{"t", pq::kTypeByteArray, false, true};
  const Field skipped{"i", pq::kTypeInt32};
  const Field num{"n", pq::kTypeDouble};
  const int64_t rows_max = INT64_MAX;
  const int64_t many = 4294967294;  // 2^32 - 2
  std::vector<Shape> out;

  // Row counts whose sum wraps to 2, of a field that reads as nulls.
  out.push_back({"wrapped row counts", file({skipped}, {{rows_max, {{}}}, {rows_max, {{}}}, {4, {{}}}}),
                 "Failed to open Parquet data"});
  // The same over a decoded column: the first group holds more rows than the sum.
  out.push_back({"wrapped row counts, decoded column", file({num}, {{rows_max, {null_chunk(3)}}, {rows_max, {{}}}, {4, {{}}}}),
                 "Failed to open Parquet data"});
  // Pages claiming more values than their group has rows.
  {
    Chunk c;
    c.pages = data_page(10, pq::kEncodingPlain, levels(rle_run(10, 0, 1)));
    out.push_back({"page longer than its group", file({num}, {{4, {c}}}), "Error reading Parquet batch"});
  }
  // Every field read as nulls.
  out.push_back({"all fields skipped", file({skipped, skipped}, {{1 << 20, {{}, {}}}, {3, {{}, {}}}}), "ok",
                 (1 << 20) + 3});
  // No field at all, 2^32 - 2 rows: nothing but rows (91 bytes as a Parquet file).
  out.push_back({"empty rows", file({}, {{many, {}}}), "Project too large: 4294967294 rows x 0 columns exceed the available memory"});
  // 4 columns of 2^32 - 2 null cells.
  {
    Group g{many, {}};
    for (int i = 0; i < 4; ++i) g.chunks.push_back(null_chunk(many));
    out.push_back({"null cells", file({num, num, num, num}, {g}),
                   "Project too large: 4294967294 rows x 4 columns exceed the available memory"});
  }
  // Dictionary indexes claiming 2^28 and 2^31 - 1 rows in one run.
  out.push_back({"dictionary run of 2^28", file({text}, {{1 << 28, {one_value_dictionary_chunk(1 << 28)}}}), "ok",
                 1 << 28});
  out.push_back({"dictionary run of 2^31 - 1", file({text}, {{INT32_MAX, {one_value_dictionary_chunk(INT32_MAX)}}}),
                 "Project too large: 2147483647 rows x 1 columns exceed the available memory"});
  // A dictionary page claiming 2^28 values it does not hold.
  {
    Chunk c = one_value_dictionary_chunk(8);
    std::string dict;
    put_u32(dict, 1);
    dict += "x";
    c.pages = dictionary_page(1 << 28, dict) + c.pages.substr(dictionary_page(1, dict).size());
    out.push_back({"dictionary page claiming 2^28 values", file({text}, {{8, {c}}}), "Error reading Parquet batch"});
  }
  // A gzip page claiming 2 GiB from a few bytes.
  {
    Chunk c;
    c.codec = pq::kCodecGzip;
    c.pages = data_page(8, pq::kEncodingPlain, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00", 12),
                        INT32_MAX);
    out.push_back({"page claiming 2 GiB", file({num}, {{8, {c}}}), "Error reading Parquet batch"});
  }
  // Runs of levels longer than the page, and a bit-packed run past the data.
  {
    Chunk c;
    c.pages = data_page(8, pq::kEncodingPlain, levels(rle_run(uint64_t{1} << 40, 0, 1)));
    out.push_back({"null run longer than its page", file({num}, {{8, {c}}}), "ok", 8});
    Chunk d;
    std::string packed;
    put_varint(packed, (uint64_t{1} << 40) << 1 | 1);
    d.pages = data_page(8, pq::kEncodingPlain, levels(packed + "\xff"));
    out.push_back({"bit-packed run past its data", file({num}, {{8, {d}}}), "Error reading Parquet batch"});
  }
  // Chunks without data pages: none at all, and a dictionary alone.
  out.push_back({"zero pages", file({num}, {{5, {{}}}}), "Error reading Parquet batch"});
  {
    Chunk c = one_value_dictionary_chunk(8);
    std::string dict;
    put_u32(dict, 1);
    dict += "x";
    c.pages = dictionary_page(1, dict);
    out.push_back({"dictionary page only", file({text}, {{8, {c}}}), "Error reading Parquet batch"});
  }
  out.push_back({"sparse A1 and XFD1048576", sparse_file(), "ok", 1 << 20});
  return out;
}

}  // namespace tavlin::testing::forge
