#pragma once
// Delimited text (csv with commas, tsv and txt with tabs): the names record,
// then one record per row of cell texts. Every record ends with "\n"; a field
// is quoted only when it holds the delimiter, a double quote, "\r" or "\n"
// (quotes inside doubled); a record that would be empty is written as "".
// UTF-8 without a byte-order mark. Missing cells of a short row are empty
// fields; cells past the last column are not part of the table.
#include "base/app_error.h"
#include "formats/byte_sink.h"
#include "table/table.h"

namespace tavlin::file_io {

Status write_delimited(const Table& table, char delimiter, formats::ByteSink& sink);

}  // namespace tavlin::file_io
