/*
 * Switches the whole process to a locale with a decimal comma and checks that formatting, parsing,
 * column conversion and JSON still use the point. The old locale is put back by a destructor, so a
 * failed ASSERT restores it too.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "base/number_text.h"
#include "table/preview.h"
#include "table/table.h"

using namespace tavlin;

// The window toolkit switches the process to the user's locale; number text
// must not follow it (Russian writes 2,5).
TEST(NumberTextUnderLocale, CommaDecimalLocaleChangesNothing) {
  const char* prev = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since the next setlocale call may overwrite the returned text.
  std::string saved = prev ? prev : "C";
  if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "ru_RU.UTF-8 locale not available";
  struct Restore {
    std::string name;
    ~Restore() { std::setlocale(LC_ALL, name.c_str()); }
  } restore{saved};
  // Without a comma here the checks below would pass and prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  EXPECT_EQ(num::format_float(2.5), "2.5");
  EXPECT_EQ(num::format_float(-1234567.125), "-1234567.125");
  EXPECT_EQ(num::format_float(1e-7), "0.0000001");
  EXPECT_EQ(num::parse_numeric("2.5"), 2.5);
  EXPECT_EQ(num::parse_numeric("-1.5e3"), -1500.0);
  EXPECT_FALSE(num::parse_numeric("2,5").has_value());
  EXPECT_EQ(table::cell_as_str(Cell::real(0.30000000000000004)), "0.30000000000000004");

  Table t;
  t.columns = {"x"};
  t.assign_rows({{Cell::string(" 3.25 ")}, {Cell::string("4,5")}});
  EXPECT_EQ(t.column_info("x")["dtype"], "object");  // 4,5 is no number
  // With "4,5" replaced, both cells are numbers and the conversion can succeed.
  t.set(1, 0, Cell::string("1e2"));
  EXPECT_TRUE(t.convert_column("x"));
  EXPECT_EQ(t.at(0, 0), Cell::real(3.25));
  EXPECT_EQ(table::compact_json(table::rows_to_objects(t, 0, 2)), R"([{"x":3.25},{"x":100.0}])");
}
