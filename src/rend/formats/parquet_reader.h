#pragma once
// Parquet reader for files from any writer: flat schemas of nullable or
// required fields; BOOLEAN, DOUBLE and UTF-8 BYTE_ARRAY columns are decoded,
// every other field reads as nulls without decoding. Data pages v1 and v2,
// PLAIN, dictionary (mixed with plain pages in one chunk), RLE booleans,
// DELTA_LENGTH_BYTE_ARRAY, DELTA_BYTE_ARRAY and BYTE_STREAM_SPLIT; codecs
// uncompressed, SNAPPY, GZIP, ZSTD and BROTLI. Every size taken from the file
// is checked against the bytes present and the memory budget before use.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "formats/parquet_columns.h"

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

class ParquetFile {
 public:
  // Reads the footer and schema. `bytes` must outlive the object.
  static Result<ParquetFile> open(std::string_view bytes);

  const std::vector<Field>& fields() const { return fields_; }
  size_t row_group_count() const { return groups_.size(); }
  uint64_t row_group_rows(size_t g) const { return static_cast<uint64_t>(groups_[g].rows); }
  uint64_t total_rows() const;

  // The columns of one row group, one per field, each with the group's rows.
  // Decoding fails once it would spend more than the allowance holds; what
  // the kept texts cost stays taken.
  Result<std::vector<Column>> read_row_group(size_t g, ByteAllowance& allowance) const;

  struct Leaf {
    int32_t type = -1;
    int32_t max_def = 0;
    ColumnKind kind = ColumnKind::Other;
  };
  struct Chunk {
    bool present = false;
    bool external = false;
    int32_t codec = 0;
    int64_t values = 0;
    int64_t data_offset = 0;
    int64_t dict_offset = -1;
    int64_t size = 0;
  };
  struct Group {
    int64_t rows = 0;
    std::vector<Chunk> chunks;  // one per leaf
  };

 private:
  std::string_view bytes_;
  std::vector<Field> fields_;
  std::vector<size_t> field_leaf_;  // leaf index of each field (decodable fields only)
  std::vector<Leaf> leaves_;
  std::vector<Group> groups_;
};

}  // namespace tavlin::formats::parquet
