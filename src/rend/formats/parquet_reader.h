#pragma once
// Parquet reader for files from any writer: flat schemas of nullable or
// required fields; BOOLEAN, DOUBLE and UTF-8 BYTE_ARRAY columns are decoded,
// every other field reads as nulls without decoding. Data pages v1 and v2,
// PLAIN, dictionary (mixed with plain pages in one chunk), RLE booleans,
// DELTA_LENGTH_BYTE_ARRAY, DELTA_BYTE_ARRAY and BYTE_STREAM_SPLIT; codecs
// uncompressed, SNAPPY, GZIP, ZSTD and BROTLI. Every size taken from the file
// is checked against the bytes present and the memory budget before use.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "formats/parquet_columns.h"
#include "formats/parquet_metadata.h"
#include "formats/parquet_pages.h"

namespace tavlin::formats::parquet {

// Rows of one column as a page gives them: row i has a value unless `nulls`
// is set (a run of nulls, however long) or `levels` is set and levels[i]
// differs from max_def; the rows with a value take the run's values in
// order, from the one array the column's kind uses (string rows from
// `texts`, or from `dict_refs` into the last dictionary handed over).
struct RowRun : RowRunValues {
  size_t first = 0;  // the run's first row in the row group
  size_t count = 0;
  bool nulls = false;
  const uint32_t* levels = nullptr;
  uint32_t max_def = 0;
  bool has_value(size_t i) const { return !nulls && (!levels || levels[i] == max_def); }
};

// Takes one column's rows in row order, on the thread decoding that column.
// The views it is given are valid only during the call.
class RowReceiver {
 public:
  virtual ~RowReceiver() = default;
  // The dictionary the string runs that follow refer to, given before its
  // first use.
  virtual void dictionary(const std::vector<std::string_view>& texts) = 0;
  virtual void rows(const RowRun& run) = 0;
};

class ChunkDecoder;

// Decodes the columns of one row group side by side, a slice of rows at a
// time, so that no column is ever held whole. Made by ParquetFile::row_group.
class RowGroupReader {
 public:
  RowGroupReader(RowGroupReader&&) noexcept;
  RowGroupReader& operator=(RowGroupReader&&) noexcept;
  ~RowGroupReader();
  // Hands the next n rows (at most those left) of each decodable field f to
  // receivers[f]; fields that read as nulls are skipped. Decoding fails once
  // its page buffers would spend more than the allowance holds (the
  // receivers account for what they keep). A page's levels and values are
  // decoded a slice at a time as its rows are handed over, and a run of one
  // level is handed over in one go: a page of a million nulls takes no room
  // and little time, whatever it claims.
  Status read(size_t n, const std::vector<RowReceiver*>& receivers);
  // The same, with `side_tasks` more tasks side(0), side(1), ... run on the
  // same threads meanwhile (the caller's work on the rows read before).
  Status read(size_t n, const std::vector<RowReceiver*>& receivers, size_t side_tasks,
              const std::function<void(size_t)>& side);
  uint64_t rows_left() const { return left_; }
  // True when every field reads as nulls: there is nothing to decode.
  bool nulls_only() const;
  // For each decoded field, the bytes of the file [first, second) its decoder
  // has read and will not read again (pages are decoded into buffers of
  // their own), so that the caller may let them go.
  std::vector<std::pair<uint64_t, uint64_t>> spent() const;

 private:
  friend class ParquetFile;
  RowGroupReader() = default;
  std::vector<std::unique_ptr<ChunkDecoder>> decoders_;  // null for fields read as nulls
  uint64_t left_ = 0;
};

class ParquetFile {
 public:
  // Reads the footer and schema. `bytes` must outlive the object.
  static Result<ParquetFile> open(std::string_view bytes);

  const std::vector<Field>& fields() const { return meta_.fields; }
  size_t row_group_count() const { return meta_.groups.size(); }
  uint64_t row_group_rows(size_t g) const { return static_cast<uint64_t>(meta_.groups[g].rows); }
  // The rows of all groups; never wraps (open refuses such a file).
  uint64_t total_rows() const { return meta_.rows; }

  // The rows of one row group, a slice at a time. The allowance must outlive
  // the reader.
  Result<RowGroupReader> row_group(size_t g, ByteAllowance& allowance) const;

 private:
  std::string_view bytes_;
  FileMetadata meta_;
};

}  // namespace tavlin::formats::parquet
