#pragma once
// Delimited records (csv/tsv): the double quote encloses fields that may hold
// delimiters and line breaks ("" inside stands for one quote); a record ends
// at LF, CR or CR LF; empty lines give no record; records may have any number
// of fields; fields are not trimmed. Never fails on content and never drops a
// record; only the memory budget can stop it.
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "table/table.h"

namespace tavlin::table {

struct DelimitedRecords {
  bool has_header = false;          // false only for text without any record
  std::vector<std::string> header;  // the first record
  std::vector<Row> rows;            // the other records as string cells, unpadded
  size_t widest = 0;                // most fields in any record, header included
};

// The most fields a record may have: a table row of that width, with every
// copy the processor keeps and each column's own cost, fits the memory
// budget. A wider record fails with "File is too large to load ..." (a
// header is counted before any name is stored).
uint64_t max_text_columns();

Result<DelimitedRecords> read_delimited(std::string_view text, char delimiter);

// The table of a decoded text file: names from the first record (missing ones
// "Column<n>", then made unique), rows padded with null to the full width,
// numeric columns turned into numbers. Consumes the text.
Result<Table> delimited_table(std::string text, char delimiter);

}  // namespace tavlin::table
