/*
 * Decodes the footer of a Parquet file into its fields, leaves and row groups. The footer is found
 * from the last eight bytes of the file, then read by one function per Thrift struct, each looping
 * over field ids and skipping what it does not use. The schema comes as a flat list in depth-first
 * order, which is walked as a tree to number the leaves, and every row group is then checked
 * against that number. A DecodeError thrown on the way becomes the returned error.
 */
#include "formats/parquet_metadata.h"

#include <cstring>
#include <string>

#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

namespace {

using thrift::DecodeError;
using thrift::Reader;
using thrift::Type;

// Limits the recursion in count_leaves, so that a deeply nested schema cannot exhaust the stack.
constexpr int kMaxSchemaDepth = 64;

// memcpy allows any alignment; the bytes are taken in host order, which gives the little-endian
// value on a little-endian machine.
uint32_t le32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// `type` and `converted` start at -1 for "not given", because 0 is a real value of both: Boolean
// and UTF8.
struct SchemaElement {
  int32_t type = -1;
  int32_t repetition = kRepetitionRequired;
  std::string name;
  int32_t num_children = 0;
  int32_t converted = -1;
  bool logical_string = false;
};

// The logical type is a union, so the id of the field that is set tells the type, and its content
// can be skipped.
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
    // Id and wire type must both match. A known id with another type falls through to skip(),
    // which keeps the reader in step with the data.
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

// Takes the chunk as filled so far, so that an `external` flag set by an earlier field is not
// lost.
ChunkMeta read_column_meta(Reader& r, ChunkMeta c) {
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

ChunkMeta read_column_chunk(Reader& r) {
  ChunkMeta c;
  r.begin_struct();
  for (;;) {
    auto f = r.next_field();
    if (f.type == Type::Stop) break;
    if (f.id == 1 && f.type == Type::Binary) {
      // The path is read only to get past it; its presence means that the data lies in another
      // file.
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

RowGroupMeta read_row_group_meta(Reader& r) {
  RowGroupMeta g;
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
  // The total over all groups adds these counts as unsigned, where -1 would turn into 2^64 - 1.
  if (g.rows < 0) throw DecodeError("negative row count");
  return g;
}

}  // namespace

Result<FileMetadata> read_file_metadata(std::string_view bytes) {
  try {
    // Twelve bytes are the least a file needs: 4 of magic, 4 of footer length and 4 of magic
    // again. This also keeps the subtractions below from wrapping.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "PAR1") return AppError("not a Parquet file");
    std::string_view tail = bytes.substr(bytes.size() - 4);
    if (tail == "PARE") return AppError("encrypted Parquet files are not supported");
    if (tail != "PAR1") return AppError("not a Parquet file");
    uint32_t len = le32(bytes.data() + bytes.size() - 8);
    // In a file of 100 bytes the footer can take at most 88; one of 40 bytes starts at 100 - 8 -
    // 40 = 52.
    if (len > bytes.size() - 12) return AppError("Parquet footer length out of range");
    Reader r(bytes.substr(bytes.size() - 8 - len, len));
    FileMetadata m;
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
        for (uint64_t i = 0; i < n; ++i) m.groups.push_back(read_row_group_meta(r));
      } else {
        r.skip(f.type);
      }
    }
    if (schema.empty()) throw DecodeError("schema missing");
    // Walk the schema tree: top-level fields and the leaves under each.
    size_t next = 1;
    // Returns the number of leaves under element `idx` and leaves `next` just past its subtree,
    // where the following sibling starts. An element without children counts as one leaf, so a
    // group of two plain columns gives 2. The lambda gets itself as `self` because it cannot name
    // itself.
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
      size_t first_leaf = m.leaves.size();
      size_t n = count_leaves(count_leaves, idx, 1);
      Leaf leaf;
      leaf.type = e.type;
      // In an optional column definition level 1 marks a value and 0 a null; a required column has
      // no nulls to mark.
      leaf.max_def = e.repetition == kRepetitionOptional ? 1 : 0;
      // Groups and repeated fields stay Other, as do byte arrays not marked as text, and so read
      // as nulls.
      if (e.num_children <= 0 && e.repetition != kRepetitionRepeated) {
        if (e.type == kTypeBoolean) leaf.kind = ColumnKind::Boolean;
        else if (e.type == kTypeDouble) leaf.kind = ColumnKind::Double;
        else if (e.type == kTypeByteArray && (e.converted == kConvertedUtf8 || e.logical_string))
          leaf.kind = ColumnKind::String;
      }
      m.fields.push_back({e.name, leaf.kind});
      m.field_leaf.push_back(first_leaf);
      // Each leaf under a group takes a slot, because chunks are matched to leaves by position.
      // For the fields a, g {x, y} and b, `field_leaf` is 0, 1, 3.
      for (size_t i = 0; i < n; ++i) m.leaves.push_back(i == 0 ? leaf : Leaf{});
    }
    for (const RowGroupMeta& g : m.groups) {
      // From here on a leaf's index can be used on the chunks of any group without a further
      // check.
      if (g.chunks.size() != m.leaves.size()) throw DecodeError("row group does not match the schema");
      if (__builtin_add_overflow(m.rows, static_cast<uint64_t>(g.rows), &m.rows)) throw DecodeError("row counts overflow");
    }
    return m;
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
}

}  // namespace tavlin::formats::parquet
