/*
 * Feeds expression texts to evaluate, with data set to 4, and to eval_math, with a value for each
 * case. The first group fixes the grammar, including malformed input that is still accepted, and
 * the limits on nesting. The second covers what eval_math adds: rounding to four decimals and
 * refusing results that are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "math_eval/eval_math.h"
#include "math_eval/parser.h"

namespace tavlin::math_eval {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A NaN value is a successful result, distinct from an empty one, which means that evaluate gave
// nothing.
struct Case {
  std::string expr;
  std::optional<double> value;  // nothing: the expression fails
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto got = evaluate(c.expr, 4.0);
    // A failed ASSERT returns from check, so the remaining cases of that call are skipped; a wrong
    // value below is reported and the loop goes on.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << "[" << c.expr << "]";
    if (!got) continue;
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(*c.value))
      EXPECT_TRUE(std::isnan(*got)) << c.expr;
    else
      EXPECT_EQ(*got, *c.value) << "[" << c.expr << "]";
  }
}

// Powers group from the left, (2 ** 3) ** 2 = 64, and a sign binds tighter, (-2) ** 2 = 4. Floor
// division rounds down, so -7 // 2 is -4, while % takes the sign of its left side. Spaces may
// split ** and //.
TEST(Parser, GrammarAndQuirks) {
  // Reading stops after a complete expression, so "2 3" gives 2, and closing brackets may be
  // missing. The digits of round are cut to a whole number: 0.9 acts as 0, giving 3.
  check({
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"10 // 3", 3},
      {"-7 // 2", -4},
      {"7 % -3", 1},
      {"-7 % 3", -1},
      {"7 / 0", std::nullopt},
      {"7 // 0", std::nullopt},
      {"7 / -0", std::nullopt},
      {"7 % 0", kNaN},
      {"2 - -3", 5},
      {"+-2", -2},
      {"-2 ** 2", 4},
      {"2 ** 3 ** 2", 64},
      {"2 * 3 ** 2", 36},
      {"2 * * 3", 8},
      {"7 / / 2", 3},
      {"1 + 2 * 3", 7},
      {"1 - 2 - 3", -4},
      {"round(2.5)", 3},
      {"round(-2.5)", -3},
      {"round(1.23456, 2)", 1.23},
      {"round(1234.5, -2)", 1200},
      {"round(2.5, 0.9)", 3},
      {"round(2.5, 1e300)", kNaN},   // 10^(2^31-1) is infinite: inf / inf
      {"round(2.5, -1e300)", kNaN},  // its reciprocal is 0: 0 / 0
      {"round(2.5, nan)", std::nullopt},
      {"sqrt(9", 3},
      {"sqrt (9)", 3},
      {"SQRT(9)", 3},
      {"sqrt 9", std::nullopt},
      {"log 10", std::nullopt},
      {"max(1, 2)", std::nullopt},
      {"log(8, 2)", std::nullopt},
      {"sqrt(1, 2)", std::nullopt},
      {"pi", std::nullopt},
      {"data", 4},
      {"Data", std::nullopt},
      {"data ** 0.5", 2},
      {"-data", -4},
      {"data(9)", 4},
      {"1e3", 1000},
      {"1E-3", 0.001},
      {"2e", std::nullopt},
      {"1.5.2", std::nullopt},
      {".", std::nullopt},
      {".5", 0.5},
      {"5.", 5},
      {"2\t+ 3", 2},
      {"((1 + 2) * 3", 9},
      {"2 +", std::nullopt},
      {"2 *", std::nullopt},
      {"2 3", 2},
      {"1 + 2)", 3},
      {"2x", 2},
      {"data * 2(data)", 8},
      {"log(0)", -kInf},
      {"sqrt(-1)", kNaN},
      {"1e400", kInf},
      {"abs(-3) + ceil(1.2) + floor(1.8) + log10(100) + exp(0)", 9},
      {"sin(0) + cos(0) + tan(0) + log(1)", 1},
      {"_x(1)", std::nullopt},
      {"(", std::nullopt},
      {")", std::nullopt},
      {"\xC3\xA9", std::nullopt},
      {"1 + (2 / 0)", std::nullopt},
      {"round(data, 7 / 0)", std::nullopt},
      {"x(7 / 0)", std::nullopt},
  });
}

TEST(Parser, DeepInputFailsInsteadOfCrashing) {
  auto nested = [](int depth, const std::string& open, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    return s + inner;
  };
  // Brackets and function calls share a nesting limit of 256; the unclosed brackets are accepted.
  // Signs do not count towards it, and 200001 minus signs, an odd number, leave -1.
  check({
      {nested(256, "(", "1"), 1},
      {nested(257, "(", "1"), std::nullopt},
      {nested(256, "abs(", "-1"), 1},
      {nested(257, "abs(", "-1"), std::nullopt},
      {nested(200000, "(", "1"), std::nullopt},
      {nested(200001, "-", "1"), -1},
      {nested(200000, "-", "1"), 1},
      {nested(100000, "+-", "2"), 2},
  });
  // Long flat chains are read in loops and evaluated without recursion.
  std::string chain = "1";
  for (int i = 0; i < 200000; ++i) chain += "+1";
  check({{chain, 200001}});
}

// The finite check comes before rounding: an infinite data * 2 gives nothing, but 7e305 passes and
// then overflows when scaled.
TEST(EvalMath, RoundsToFourDecimals) {
  struct Case {
    const char* expr;
    double value;
    std::optional<double> result;
  } cases[] = {
      {"data/3", 7, 2.3333},
      {"data+0.00004", 7, 7},
      {"data*1e305", 7, kInf},  // finite, but times 10000 overflows
      {"data/0", 7, std::nullopt},
      {"sqrt(data)", -4, std::nullopt},
      {"data*2", kInf, std::nullopt},
      {"-data", 0.00005, -0.0001},
      {"data+0", 941088221648102.5, 941088221648102.5},  // not ...102.4: no error from rounding
  };
  for (const auto& c : cases) EXPECT_EQ(eval_math(c.expr, c.value), c.result) << c.expr;
}

}  // namespace
}  // namespace tavlin::math_eval
