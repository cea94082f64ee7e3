#include <gtest/gtest.h>

#include "workbook/number_format.h"

using namespace tavlin::workbook;

// The rule that decides which numbers become date-time cells, pinned.
TEST(DateFormats, BuiltInIds) {
  for (uint32_t id = 0; id < 200; ++id) {
    bool expected = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
                    (id >= 50 && id <= 58);
    EXPECT_EQ(is_builtin_date_format(id), expected) << id;
  }
}

TEST(DateFormats, CustomCodes) {
  struct Case {
    const char* code;
    bool date;
  } cases[] = {
      {"yyyy-mm-dd", true},
      {"dd.mm.yyyy", true},
      {"m/d/yy h:mm", true},
      {"[$-409]d-mmm-yy;@", true},
      {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", true},
      {"[h]:mm:ss", true},
      {"[mm]:ss", true},
      {"[SS]", true},
      {"mm:ss.0", true},
      {"hh \"o'clock\"", true},
      {"General", false},
      {"0.00", false},
      {"#,##0.00\\ \"€\"", false},
      {"[Red]0.00;[Blue]-0.00", false},
      {"\"days\" 0", false},
      {"0 \\d", false},          // escaped letter
      {"_-* #,##0_-;-* #,##0_-", false},
      {"[$руб.-419]#,##0", false},
      {"0;\"yes\";d", false},     // only the first section decides
      {"@", false},
      {"0.00E+00", false},
      {"[hh", false},            // unterminated bracket
      {"\"unterminated d", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_date_format_code(c.code), c.date) << c.code;
}

TEST(DateFormats, WorkbookCodesOverrideBuiltIns) {
  NumberFormats f;
  f.add_style(0);    // style 0: General
  f.add_style(14);   // style 1: built-in date
  f.add_style(164);  // style 2: custom, declared below
  f.add_style(14);   // style 3: built-in id redeclared as a number format
  f.add_code(164, "dd/mm/yyyy");
  f.add_code(14, "0.00");
  f.resolve();
  EXPECT_FALSE(f.style_is_date(0));
  EXPECT_FALSE(f.style_is_date(1));
  EXPECT_TRUE(f.style_is_date(2));
  EXPECT_FALSE(f.style_is_date(3));
  EXPECT_FALSE(f.style_is_date(99));
}
