#include "base/budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

// Holds count while they live; a take that would pass the budget gets
// nothing and counts nothing; moving a hold keeps one count.
TEST(Budget, HoldsCountAgainstTheLimit) {
  const uint64_t before = held_bytes();
  ScopedLimit limit(before + 1000);
  EXPECT_EQ(max_bytes(), before + 1000);
  {
    std::optional<Hold> a = Hold::take(600);
    ASSERT_TRUE(a);
    EXPECT_EQ(free_bytes(), 400u);
    EXPECT_FALSE(Hold::take(401));
    EXPECT_EQ(held_bytes(), before + 600);
    Hold b(700);  // already allocated: counted even past the limit
    EXPECT_EQ(free_bytes(), 0u);
    EXPECT_FALSE(fits_beside_held(1));
    Hold c = std::move(b);
    EXPECT_EQ(held_bytes(), before + 1300);
    c = Hold();
    EXPECT_EQ(held_bytes(), before + 600);
    EXPECT_TRUE(fits_beside_held(400));
  }
  EXPECT_EQ(held_bytes(), before);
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
