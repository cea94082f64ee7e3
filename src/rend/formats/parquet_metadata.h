#pragma once
// Parquet file metadata: the footer, the schema's top-level fields and where
// each row group keeps its column chunks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "formats/parquet_columns.h"

namespace tavlin::formats::parquet {

// The most cells (values, null ones included) a file may hold: those of the
// largest sheet a workbook holds, 2^20 rows by 2^14 columns. Null cells cost
// no memory but still take time to read.
inline constexpr uint64_t kMostCells = uint64_t{1048576} * 16384;

// One leaf of the schema; only the first leaf of each top-level field decodes.
struct Leaf {
  int32_t type = -1;
  int32_t max_def = 0;
  ColumnKind kind = ColumnKind::Other;
};

// Where one leaf's values sit in a row group.
struct ChunkMeta {
  bool present = false;
  bool external = false;
  int32_t codec = 0;
  int64_t values = 0;
  int64_t data_offset = 0;
  int64_t dict_offset = -1;
  int64_t size = 0;
};

struct RowGroupMeta {
  int64_t rows = 0;
  std::vector<ChunkMeta> chunks;  // one per leaf
};

struct FileMetadata {
  std::vector<Field> fields;
  std::vector<size_t> field_leaf;  // leaf index of each field
  std::vector<Leaf> leaves;
  std::vector<RowGroupMeta> groups;
  uint64_t rows = 0;  // of all groups (a file whose counts overflow is refused)
};

// Checks the magic bytes and reads the footer of a whole Parquet file.
Result<FileMetadata> read_file_metadata(std::string_view bytes);

}  // namespace tavlin::formats::parquet
