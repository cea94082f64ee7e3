#pragma once
// Project files (.tvl): a zip archive holding the table as Parquet
// ("raw_data.parquet"), the front end's settings ("settings.json") and a
// manifest ("manifest.json").
#include <cstdint>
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

struct Project {
  Table table;
  JsonValue settings;
};
Result<Project> open_tvl(const std::string& path);

// The Parquet member as a table (the bytes are taken over). It costs what the
// member holds: rows of nulls cost nothing, and a text repeated through the
// file's dictionary becomes one cell shared by its rows. A table whose cells
// do not fit the memory budget, or whose rows could not each have a few bytes
// of working memory beside what is counted, fails as project_too_large says.
Result<Table> parquet_to_table(std::string bytes);
// "Project too large: N rows x M columns exceed the available memory".
std::string project_too_large(uint64_t rows, uint64_t cols);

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
