#pragma once
// The reply to get_full_preview written straight to text. As a JSON value a
// large view would take several times the memory of its text.
#include <cstdint>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "base/budget.h"
#include "table/table.h"

namespace tavlin::processor {

// The same text as the compact form of the handler's reply object. A text
// that is not valid UTF-8 throws the JSON writer's own exception.
std::string full_preview_reply_text(const Table& view);

// The reply text's size, counted without writing it: exact for everything but
// the cells, which count their unescaped texts and integers' digits (a float
// at least one byte). Every row repeats every member name, so a long name
// costs its length once a row.
uint64_t full_preview_text_floor(const Table& view);
// A failure when the reply text cannot fit max_bytes.
std::optional<AppError> check_full_preview_size(const Table& view, uint64_t max_bytes = budget::max_bytes());

}  // namespace tavlin::processor
