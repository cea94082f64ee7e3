#pragma once
// Project files (.tvl): a zip archive holding the table as Parquet
// ("raw_data.parquet"), the front end's settings ("settings.json") and a
// manifest ("manifest.json").
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json_value.h"
#include "formats/byte_sink.h"
#include "table/table.h"

namespace tavlin::tvl {

// Writes a project file. The file is written aside and named at the end, never
// over an existing file (a taken name gives the next free numbered name); a
// failed save leaves nothing behind. Returns the path written.
Result<std::string> save_tvl(const std::string& path, const Table& table, const JsonValue& settings,
                             const JsonValue& source, std::string_view app_version);

// Asked with the stored table's rows and columns before its cells are built:
// the bytes the caller's cells will take (every copy it keeps), or a failure
// that ends the reading with that error unchanged. Without one, a single copy
// is planned for.
using ShapeCheck = std::function<Result<uint64_t>(uint64_t rows, uint64_t cols)>;

struct Project {
  Table table;
  JsonValue settings;
};
Result<Project> open_tvl(const std::string& path, const ShapeCheck& fits = {});

// The Parquet member as a table (the bytes are taken over). Decoded data,
// with the cells' own size, stays within the memory budget; a text repeated
// through the file's dictionary becomes one cell shared by its rows.
Result<Table> parquet_to_table(std::string bytes, const ShapeCheck& fits = {});

// The table as a Parquet file (one field per column, typed by its inferred
// column type; row groups of at most kRowGroupRows rows).
inline constexpr size_t kRowGroupRows = 1024 * 1024;
Status table_to_parquet(const Table& table, formats::ByteSink& sink);

// Pieces with fixed text forms, exposed for tests.
// A float as compact JSON writes it: "3.0", "2.5", "1e16", "1.5e-7".
std::string json_float_text(double x);
// RFC 3339 UTC time: seconds, a 3-, 6- or 9-digit fraction only when needed, "+00:00".
std::string rfc3339_utc(int64_t seconds, uint32_t nanos);
JsonValue make_manifest(std::string created_at, std::string_view app_version, const JsonValue& source);

}  // namespace tavlin::tvl
