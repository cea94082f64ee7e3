#pragma once
// The reply to get_full_preview written straight to text. As a JSON value a
// large view would take several times the memory of its text.
#include <string>

#include "table/table.h"

namespace tavlin::processor {

// The same text as the compact form of the handler's reply object. A text
// that is not valid UTF-8 throws the JSON writer's own exception.
std::string full_preview_reply_text(const Table& view);

}  // namespace tavlin::processor
