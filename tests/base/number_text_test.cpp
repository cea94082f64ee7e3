/*
 * Checks which texts count as numbers and what value they give, and how doubles outside an integer
 * type's range are converted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/number_text.h"

using namespace tavlin;

TEST(NumericText, Grammar) {
  struct Case {
    const char* text;
    bool numeric;
    double value;
  } cases[] = {
      {"1.", true, 1},          {".5", true, 0.5},     {"007", true, 7},
      {"+3", true, 3},          {"-2e3", true, -2000}, {"1E-2", true, 0.01},
      {"1e400", true, INFINITY}, {"-1e400", true, -INFINITY},
      {"1e-400", true, 0},      {"1,000", false, 0},   {"12%", false, 0},
      {"0x1F", false, 0},       {"", false, 0},        {".", false, 0},
      {"1e", false, 0},         {"e5", false, 0},      {"Infinity", true, INFINITY},
      {"-INF", true, -INFINITY}, {"nan(1)", false, 0}, {"++1", false, 0},
  };
  for (const auto& c : cases) {
    auto v = num::parse_numeric(c.text);
    // The assertion ends the test on a mismatch, so the dereference below has a value.
    ASSERT_EQ(v.has_value(), c.numeric) << c.text;
    if (c.numeric) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  // NaN is not equal to itself, so it cannot go through the table's equality check.
  EXPECT_TRUE(std::isnan(*num::parse_numeric("NaN")));
}

TEST(CheckedConversion, Saturates) {
  EXPECT_EQ(num::to_int64_saturating(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(num::to_int64_saturating(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(num::to_int64_saturating(std::nan("")), 0);
  // This is 2^63, one more than the largest int64_t, and a double holds it exactly.
  EXPECT_FALSE(num::to_int64_checked(9223372036854775808.0).has_value());
  EXPECT_EQ(num::to_int32_saturating(3e9), std::numeric_limits<int32_t>::max());
}
