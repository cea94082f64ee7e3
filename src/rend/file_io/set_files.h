#pragma once
// Saved filter and group sets on disk: small JSON files written in the
// system's pretty form and read back as whatever JSON they hold.
#include <string>

#include "base/app_error.h"
#include "base/json_value.h"

namespace tavlin::file_io {

// Two-space indent, members in stored order, no final newline.
std::string pretty_json(const JsonValue& value);

// Writes the value as pretty JSON to a new file (never over an existing one:
// a name taken meanwhile gives the next free numbered name). Returns the path
// written; a failure carries the system's error text and leaves no file.
Result<std::string> write_filter_file(const std::string& path, const JsonValue& value);

// The file's JSON value, or why it cannot be read (missing, a folder, not
// UTF-8, too large) or parsed (the text names line and column).
Result<JsonValue> read_set_file(const std::string& path);

// The same, never failing: {"error": text} takes the place of the value.
JsonValue read_filter_file(const std::string& path);

// Largest set file read, and deepest nesting accepted in one.
inline constexpr uint64_t kMaxSetFileBytes = uint64_t{64} << 20;
inline constexpr int kMaxSetFileDepth = 512;

}  // namespace tavlin::file_io
