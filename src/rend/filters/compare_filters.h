#pragma once
// Rules of the comparison filters (numbers or dates against one reference), the
// duplicate filters and the empty-cell filters.
#include <cstddef>
#include <cstdint>

#include "filters/apply.h"
#include "filters/outcome.h"

namespace tavlin::filters {

enum class CompareOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

FilterOutcome comparison_rule(const Table& t, size_t col, const Terms& terms, CompareOp op);
// "delete duplicates" (all_copies false) / "delete all if duplicates" (true).
FilterOutcome duplicates_rule(const Table& t, size_t col, bool all_copies);
// "delete empty cells" (keep_empty false) / "delete non-empty cells" (true).
FilterOutcome empties_rule(const Table& t, size_t col, bool keep_empty);

}  // namespace tavlin::filters
