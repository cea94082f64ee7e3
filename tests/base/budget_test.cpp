#include "base/budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace tavlin::budget {
namespace {

TEST(Budget, TableBytesAndOverflow) {
  EXPECT_EQ(table_bytes(0, 0), 0u);
  EXPECT_EQ(table_bytes(10, 2), 10 * (kRowBytes + 2 * kCellBytes) + 2 * kColumnBytes);
  EXPECT_EQ(table_bytes(UINT64_MAX / 8, 20), UINT64_MAX);
  EXPECT_EQ(table_bytes(1, UINT64_MAX / 8), UINT64_MAX);
  EXPECT_FALSE(table_fits(UINT64_MAX, 1));
  EXPECT_TRUE(table_fits(1000000, 20));
}

// Charges count until released; one that would pass the budget throws and
// counts nothing. Small charges may wait in the thread's batch, so the
// figures are read with that much give.
TEST(Budget, ChargesCountAgainstTheLimit) {
  const int64_t before = counted_bytes();
  ScopedLimit limit(before + (uint64_t{8} << 20));
  charge(uint64_t{6} << 20);
  EXPECT_NEAR(static_cast<double>(counted_bytes() - before), 6 << 20, kBatchBytes);
  EXPECT_THROW(charge(uint64_t{3} << 20), std::bad_alloc);
  EXPECT_NEAR(static_cast<double>(counted_bytes() - before), 6 << 20, kBatchBytes);
  EXPECT_FALSE(fits_beside_counted(uint64_t{3} << 20));
  EXPECT_TRUE(fits_beside_counted(uint64_t{1} << 20));
  for (int i = 0; i < 1000; ++i) charge(1000);  // batched, still counted
  EXPECT_NEAR(static_cast<double>(counted_bytes() - before), (6 << 20) + 1000000, kBatchBytes);
  for (int i = 0; i < 1000; ++i) release(1000);
  release(uint64_t{6} << 20);
  EXPECT_NEAR(static_cast<double>(counted_bytes()), static_cast<double>(before), kBatchBytes);
  EXPECT_THROW(charge(UINT64_MAX), std::bad_alloc);
}

TEST(Budget, LimitIsRestored) {
  const uint64_t whole = max_bytes();
  {
    ScopedLimit small(4096);
    EXPECT_EQ(max_bytes(), 4096u);
    EXPECT_EQ(max_cells(), 4096u / 24);
    EXPECT_FALSE(table_fits(100, 10));
  }
  EXPECT_EQ(max_bytes(), whole);
}

}  // namespace
}  // namespace tavlin::budget
