#pragma once
// Glob patterns for window and web-view labels and remote URL patterns:
// "*" any run of characters, "?" one character, "[...]" a class ("[!...]"
// negated, "a-z" ranges), "\" makes the next character literal. Bytes compare
// exactly.
#include <string_view>

namespace tavlin::config {

bool glob_valid(std::string_view pattern);
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace tavlin::config
