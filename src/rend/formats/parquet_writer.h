#pragma once
// Parquet writer: one nullable field per column, DATA_PAGE v1 pages with PLAIN
// values and RLE definition levels, uncompressed, no statistics. Row groups
// and columns are streamed: the caller hands over one column of one row group
// at a time, so only that column is held in memory.
//
//   ParquetWriter w(sink, fields);
//   w.begin_row_group(n); for each field: w.write_column(col); w.end_row_group();
//   w.finish();   // footer
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/parquet_columns.h"
#include "table/app_error.h"

namespace tavlin::formats::parquet {

class ParquetWriter {
 public:
  // Fields of kind Other are not writable.
  ParquetWriter(ByteSink& sink, std::vector<Field> fields, std::string created_by = "tavlin");

  Status begin_row_group(uint64_t rows);
  // The next column of the current row group, in field order; it must hold
  // exactly the group's rows.
  Status write_column(const Column& column);
  Status end_row_group();
  Status finish();

  // Largest value bytes of one page before a new page starts.
  static constexpr size_t kPageBytes = 1 << 20;

 private:
  struct ChunkMeta {
    int64_t offset = 0;
    int64_t size = 0;
    int64_t values = 0;
  };
  struct GroupMeta {
    int64_t rows = 0;
    std::vector<ChunkMeta> chunks;
  };

  Status start();
  Status put(const std::string& bytes);
  Status write_page(const Column& c, size_t begin, size_t end, std::string& scratch);

  ByteSink& sink_;
  std::vector<Field> fields_;
  std::string created_by_;
  std::vector<GroupMeta> groups_;
  bool started_ = false, in_group_ = false, finished_ = false;
  uint64_t position_ = 0;
};

}  // namespace tavlin::formats::parquet
