#pragma once
// Rules of the filters that test a cell's text: exact, prefix and suffix
// matches, substring matches, and the list filters.
#include <cstddef>

#include "filters/apply.h"
#include "filters/outcome.h"

namespace tavlin::filters {

enum class Affix : uint8_t { Exact, Prefix, Suffix };

// "is exactly" / "starts with" / "ends with" and their negations.
FilterOutcome affix_rule(const Table& t, size_t col, const Terms& terms, Affix affix, bool negate);
// "only contains" (mask) and "delete contains" (rows without a term).
FilterOutcome contains_rule(const Table& t, size_t col, const Terms& terms, bool delete_matching);
// "is in" / "not in", in numeric or text mode chosen from the column's cells.
FilterOutcome list_rule(const Table& t, size_t col, const Terms& terms, bool negate);

}  // namespace tavlin::filters
