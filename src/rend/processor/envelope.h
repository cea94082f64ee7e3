#pragma once
// The request envelope shared by every handler: reading request members (an
// absent member reads as null), the reply objects and the stats array.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "table/table.h"

namespace tavlin::processor {

inline constexpr std::string_view kNoMasterFile = "No master file loaded";
inline constexpr std::string_view kNoFileLoaded = "No file loaded";

// {"status":"500","message":message}; the message is made valid UTF-8.
JsonValue err500(std::string_view message);
// {"status":"ok"}, to which a handler appends its data members.
JsonValue ok_reply();
// [row count, column count] (note the argument order).
JsonValue stats_json(uint64_t col_count, uint64_t row_count);
// Appends `stats` and `data_preview` of the table to a reply.
void add_stats_and_preview(JsonValue& reply, const Table& view);

// The text elements of a JSON array in order; other elements are skipped.
// A value that is not an array gives the empty list.
std::vector<std::string> string_elements(const JsonValue& array);

// A member of a request object; a null value when the member is absent or the
// request is not an object.
const JsonValue& member(const JsonValue& request, std::string_view key);
bool has_member(const JsonValue& request, std::string_view key);
// The member when it is a text, else nothing.
std::optional<std::string> text_member(const JsonValue& request, std::string_view key);
// The member when it is a JSON integer written without sign, fraction or
// exponent (the reader keeps it as an unsigned 64-bit value), else nothing.
std::optional<uint64_t> uint_member(const JsonValue& request, std::string_view key);

}  // namespace tavlin::processor
