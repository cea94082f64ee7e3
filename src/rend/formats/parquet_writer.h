#pragma once
// Parquet writer: one nullable field per column, DATA_PAGE v1 pages with RLE
// definition levels and PLAIN values, or dictionary indices when a text or float
// chunk has few distinct values; uncompressed, no statistics. Row groups
// and columns are streamed: the caller hands over one column of one row group
// at a time, so only that column is held in memory.
//
//   ParquetWriter w(sink, fields);
//   w.begin_row_group(n); for each field: w.write_column(col); w.end_row_group();
//   w.finish();   // footer
#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "formats/byte_sink.h"
#include "formats/parquet_columns.h"

namespace tavlin::formats::parquet {

class ParquetWriter {
 public:
  // Fields of kind Other are not writable.
  ParquetWriter(ByteSink& sink, std::vector<Field> fields, std::string created_by = "tavlin");

  Status begin_row_group(uint64_t rows);
  // The next column of the current row group, in field order; it must hold
  // exactly the group's rows.
  Status write_column(const Column& column);
  // The remaining columns of the current row group at once, encoded on several
  // threads; the bytes are those write_column would give one by one. Each
  // column is let go as soon as it is encoded.
  Status write_columns(std::vector<Column> columns);
  Status end_row_group();
  Status finish();

  // For callers that encode columns on their own threads: encode_column
  // touches no writer state, and put_encoded then adds the chunks to the
  // current row group in field order, with the bytes write_column gives.
  class Encoded;
  static Status encode_column(const Column& column, Encoded& out);
  Status put_encoded(Encoded& chunk);
  // Changes the kind of field i while the first row group has no chunk of it
  // yet, for callers that learn a column's kind while encoding its first chunk.
  Status set_field_kind(size_t i, ColumnKind kind);

  // Largest value bytes of one page before a new page starts.
  static constexpr size_t kPageBytes = 1 << 20;

 private:
  struct ChunkMeta {
    int64_t offset = 0;       // first page (the dictionary page when there is one)
    int64_t data_offset = 0;  // first data page
    bool dict = false;
    int64_t size = 0;
    int64_t values = 0;
  };
  struct GroupMeta {
    int64_t rows = 0;
    std::vector<ChunkMeta> chunks;
  };

  // Encoding buffers, counted against the memory budget.
  using Text = Column::Text;
  // One column chunk's pages; its offsets count from the start of `bytes`.
  struct Chunk {
    Text bytes;
    ChunkMeta meta;
  };

 public:
  class Encoded {
   public:
    size_t size() const { return chunk_.bytes.size(); }

   private:
    friend class ParquetWriter;
    Chunk chunk_;
    ColumnKind kind_ = ColumnKind::Other;
    uint64_t rows_ = 0;
  };

 private:

  Status start();
  Status put(std::string_view bytes);
  // Checks the column against the next field, counting from `index` (0: the next).
  Status check_column(const Column& c, size_t index) const;
  Status check_shape(ColumnKind kind, uint64_t rows, size_t index) const;
  static Status encode_chunk(const Column& c, int64_t rows, Chunk& out);
  Status put_chunk(Chunk& chunk);
  static Status write_page(const Column& c, size_t begin, size_t end, Text& scratch,
                           const CountedVector<uint32_t>* dict_index, int dict_width, Text& out);
  // Dictionary of a text or float column chunk (PLAIN values in `dict`, an
  // index per row in `index`, the number of entries in `entries`); false when
  // the chunk is better stored plain.
  static bool build_dictionary(const Column& c, CountedVector<uint32_t>& index, Text& dict, uint32_t& entries);
  static constexpr size_t kMaxDictionaryBytes = 1 << 20;
  static constexpr uint32_t kMaxDictionaryEntries = 1 << 16;

  ByteSink& sink_;
  std::vector<Field> fields_;
  std::string created_by_;
  std::vector<GroupMeta> groups_;
  bool started_ = false, in_group_ = false, finished_ = false;
  uint64_t position_ = 0;
};

}  // namespace tavlin::formats::parquet
