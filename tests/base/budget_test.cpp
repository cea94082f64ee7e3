#include "base/budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>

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

// A refusal blames the memory already held when what was asked for since a
// point would fit the whole budget; one larger than the budget blames the ask.
TEST(Budget, RefusalsTellHeldMemoryFromTooLargeAsks) {
  const int64_t base = counted_bytes();
  ScopedLimit limit(base + (uint64_t{8} << 20));
  charge(uint64_t{6} << 20);  // held before the work starts
  const Refusal before = last_refusal();
  const int64_t held = counted_bytes();
  EXPECT_FALSE(refused_for_held_memory(before, held));  // nothing refused yet
  EXPECT_THROW(charge(uint64_t{4} << 20), std::bad_alloc);
  EXPECT_GT(last_refusal().serial, before.serial);
  EXPECT_TRUE(refused_for_held_memory(before, held));
  const Refusal second = last_refusal();
  EXPECT_THROW(charge(uint64_t{16} << 20), std::bad_alloc);
  EXPECT_FALSE(refused_for_held_memory(second, held));
  release(uint64_t{6} << 20);
}

// A Held count charges what it adds, moves with its owner, and gives all
// back when cleared or gone.
TEST(Budget, HeldCountsUntilItGoes) {
  const int64_t before = counted_bytes();
  ScopedLimit limit(before + (uint64_t{8} << 20));
  {
    Held a;
    a.add(uint64_t{3} << 20);
    Held b;
    b.add(uint64_t{2} << 20);
    a.take(b);
    EXPECT_EQ(a.bytes(), uint64_t{5} << 20);
    EXPECT_EQ(b.bytes(), 0u);
    EXPECT_THROW(b.add(uint64_t{4} << 20), std::bad_alloc);
    EXPECT_EQ(b.bytes(), 0u);
    Held c = std::move(a);
    EXPECT_NEAR(static_cast<double>(counted_bytes() - before), 5 << 20, kBatchBytes);
    b.add(1 << 20);
    b.clear();
    EXPECT_NEAR(static_cast<double>(counted_bytes() - before), 5 << 20, kBatchBytes);
  }
  EXPECT_NEAR(static_cast<double>(counted_bytes() - before), 0, kBatchBytes);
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
