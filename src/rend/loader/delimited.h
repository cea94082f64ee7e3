#pragma once
// Delimited records (csv/tsv): the double quote encloses fields that may hold
// delimiters and line breaks ("" inside stands for one quote); a record ends
// at LF, CR or CR LF; empty lines give no record; records may have any number
// of fields; fields are not trimmed. Never fails on content and never drops a
// record; only the memory budget can stop it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "encoding/text_file.h"
#include "table/table.h"

namespace tavlin::table {

struct DelimitedRecords {
  bool has_header = false;          // false only for text without any record
  std::vector<std::string> header;  // the first record
  std::vector<Column> columns;      // the other records by column (string cells); a shorter record reads null
  size_t rows = 0;                  // records after the header
  size_t widest = 0;                // most fields in any record, header included
};

// The most fields a record may have: a table row of that width, with every
// copy the processor keeps and each column's own cost, fits the memory
// budget. A wider record fails with "File is too large to load ..." (a
// header is counted before any name is stored).
uint64_t max_text_columns();

Result<DelimitedRecords> read_delimited(std::string_view text, char delimiter);

// Bytes of text one thread reads records from at a time.
constexpr size_t kChunkBytes = size_t{2} << 20;

// Bytes [from, to) of a text: a view of it, or of `buf` filled with them;
// nothing when they cannot be read, or (with `whole_records`, for ranges
// that start and end between records) are not text.
using RangeReader =
    std::function<std::optional<std::string_view>(uint64_t from, uint64_t to, std::string& buf, bool whole_records)>;

struct ChunkedRead {
  DelimitedRecords records;       // numeric columns already numbers
  std::optional<AppError> error;  // the columns passed the memory budget
  bool unreadable = false;        // a range could not be read as text
  bool redo = false;              // a record too wide: read row by row instead
  uint64_t rows_parsed = 0;       // records read into rows, over every stretch and every read of one
  uint64_t rows_reserved = 0;     // room for rows the stretches reserved, summed (each stretch's rows
                                  // become columns and are freed as soon as it is read)
};

// The records of the text [begin, end), as read_delimited gives them, read in
// stretches of about `chunk_bytes` on several threads, with the cells of
// every numeric column (as delimited_table types them) turned into numbers.
// Stretches are cut where a row-by-row read starts a record, so each is read
// as rows once (the one holding the header may be read twice). Only the
// stretches being read are held as rows: each turns into pieces of columns
// at once, and the pieces are joined per column at the end.
ChunkedRead read_delimited_chunks(const RangeReader& read, uint64_t begin, uint64_t end, char delimiter,
                                  size_t chunk_bytes);

// The table of a decoded text file: names from the first record (missing ones
// "Column<n>", then made unique), rows padded with null to the full width,
// numeric columns turned into numbers. Consumes the text.
Result<Table> delimited_table(std::string text, char delimiter, size_t chunk_bytes = kChunkBytes);

// The same table read from the file's own bytes, range by range. Nothing when
// they are not the text (not valid UTF-8, or unreadable) or a record needs
// the row-by-row read (too wide): the file is
// then decoded whole and given to delimited_table.
std::optional<Result<Table>> delimited_file_table(const encoding::TextFile& file, char delimiter,
                                                  size_t chunk_bytes = kChunkBytes);

}  // namespace tavlin::table
