// A filter's mask and a sort's order and keys count against the memory
// budget beside the tables: where they do not fit, the request is refused
// before it allocates them, and the count is back where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "base/budget.h"
#include "base/parallel.h"
#include "filters/apply.h"
#include "filters/sort.h"

namespace tavlin::filters {
namespace {

constexpr size_t kRows = 1 << 20;

// One column of distinct numbers.
Table numbers() {
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (size_t i = 0; i < kRows; ++i) rows.push_back({Cell::uint(kRows - i)});
  return Table::from_rows({"n"}, rows);
}

double slack() { return static_cast<double>(budget::kBatchBytes * (parallel_threads() + 1)); }

TEST(WorkingMemory, SortOrderAndKeysAreCounted) {
  Table t = numbers();
  const int64_t held = budget::counted_bytes();
  {
    // Room for the sorted copy of the column, not for the order and keys too.
    budget::ScopedLimit limit(static_cast<uint64_t>(held) + kRows * sizeof(Cell) + (1 << 20));
    EXPECT_THROW((void)sort_column(t, "n", true), std::bad_alloc);
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - held), 0.0, slack());
  }
  budget::ScopedLimit limit(static_cast<uint64_t>(held) + kRows * 64);
  Table sorted = sort_column(t, "n", true);
  EXPECT_EQ(sorted.at(0, 0), Cell::uint(1));
}

TEST(WorkingMemory, FilterMaskIsCounted) {
  const Table t = numbers();
  const int64_t held = budget::counted_bytes();
  auto none_kept = [&] {
    return apply_filter(t, "> greater than", "n", {"99999999"}, std::nullopt, std::nullopt, "", "");
  };
  {
    budget::ScopedLimit limit(static_cast<uint64_t>(held) + kRows / 2);  // less than a byte a row
    EXPECT_THROW((void)none_kept(), std::bad_alloc);
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - held), 0.0, slack());
  }
  budget::ScopedLimit limit(static_cast<uint64_t>(held) + kRows * 2);
  EXPECT_EQ(none_kept().row_count(), 0u);
}

// Rows without cells cost nothing to hold, but a filter or a sort over them
// needs a byte or four a row: refused at once, not run past the budget.
TEST(WorkingMemory, FourBillionEmptyRowsAreRefusedNotRun) {
  const Table t({"a"}, size_t{4294967294});
  budget::ScopedLimit limit(static_cast<uint64_t>(std::max<int64_t>(budget::counted_bytes(), 0)) + (256 << 20));
  EXPECT_THROW((void)apply_filter(t, "only contains", "a", {"x"}, std::nullopt, std::nullopt, "", ""),
               std::bad_alloc);
  EXPECT_THROW((void)sort_column(t, "a", true), std::bad_alloc);
}

}  // namespace
}  // namespace tavlin::filters
