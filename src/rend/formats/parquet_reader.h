#pragma once
// Parquet reader for files from any writer: flat schemas of nullable or
// required fields; BOOLEAN, DOUBLE and UTF-8 BYTE_ARRAY columns are decoded,
// every other field reads as nulls without decoding. Data pages v1 and v2,
// PLAIN, dictionary (mixed with plain pages in one chunk), RLE booleans,
// DELTA_LENGTH_BYTE_ARRAY, DELTA_BYTE_ARRAY and BYTE_STREAM_SPLIT; codecs
// uncompressed, SNAPPY, GZIP, ZSTD and BROTLI. Every size taken from the file
// is checked against the bytes present and the memory budget before use.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "formats/parquet_columns.h"
#include "formats/parquet_metadata.h"
#include "formats/parquet_pages.h"

namespace tavlin::formats::parquet {

class ParquetFile {
 public:
  // Reads the footer and schema. `bytes` must outlive the object.
  static Result<ParquetFile> open(std::string_view bytes);

  const std::vector<Field>& fields() const { return meta_.fields; }
  size_t row_group_count() const { return meta_.groups.size(); }
  uint64_t row_group_rows(size_t g) const { return static_cast<uint64_t>(meta_.groups[g].rows); }
  uint64_t total_rows() const;

  // The columns of one row group, one per field, each with the group's rows.
  // Decoding fails once it would spend more than the allowance holds; what
  // the kept texts cost stays taken.
  Result<std::vector<Column>> read_row_group(size_t g, ByteAllowance& allowance) const;

 private:
  std::string_view bytes_;
  FileMetadata meta_;
};

}  // namespace tavlin::formats::parquet
