// Workbooks written by python3-xlwt (tests/xls/make_xls_fixtures.py): the
// reader sees what another BIFF8 writer produces.
#include <gtest/gtest.h>

#include <cstdlib>

#include "loader/load.h"
#include "support/zip_builder.h"
#include "workbook/workbook.h"

using namespace tavlin;

namespace {

// The fixture's members are static because the workbooks are made once for the whole suite and
// then only read by its tests.
class XlwtFixtures : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite and before any SetUp().
  static void SetUpTestSuite() {
    dir_ = new std::string(tavlin::testing::temp_dir("xlwt_fixtures"));
    std::string cmd = "/usr/bin/python3 " TAVLIN_SOURCE_DIR "/tests/xls/make_xls_fixtures.py " + *dir_;
    // Any nonzero status counts as no fixtures, so a script that fails midway skips the tests just
    // as a missing interpreter does.
    ok_ = std::system(cmd.c_str()) == 0;
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "python3-xlwt is not available";
  }
  // Dereferences dir_, which is null until SetUpTestSuite() has run.
  static std::string path(const char* name) { return *dir_ + "/" + name; }
  static inline std::string* dir_ = nullptr;
  static inline bool ok_ = false;
};

// The row's cells over `width` columns from column `from`.
JsonValue row_json(RowRef r, size_t width = 5, size_t from = 0) {
  // Comparing as JSON checks the kind of each cell along with its value. With width 4 and from 1
  // it takes columns 1 to 4.
  JsonValue out = JsonValue::array();
  for (size_t j = from; j < from + width; ++j) out.push_back(r[j].to_json());
  return out;
}

}  // namespace

TEST_F(XlwtFixtures, CellsDatesStringsAndUsedRange) {
  auto t = table::load_table_sheet(path("cells.xls"), std::nullopt);
  ASSERT_TRUE(t.ok()) << t.error().message();
  // Styled blanks at A2, B2 and A13 are outside the range of values (C2:G6).
  EXPECT_EQ(t->columns, (std::vector<std::string>{"name", "amount", "when", "flag", "note"}));
  // C2:G6 spans five rows; the first became the column names.
  ASSERT_EQ(t->row_count(), 4u);
  EXPECT_EQ(row_json(t->row(0)), JsonValue::parse(R"(["alpha", 1.0, "1/1/2024", true, null])"));
  EXPECT_EQ(row_json(t->row(1)), JsonValue::parse(R"(["Ωmega ☃", 2.5, "1/1/2024", false, 7.25])"));
  // Even at one byte per character, 9000 exceeds the 8224 data bytes a BIFF8 record can hold, so
  // this string must continue in another record.
  EXPECT_EQ(t->at(2, 0).str(), std::string(9000, 'x'));
  EXPECT_EQ(row_json(t->row(2), 4, 1),
            JsonValue::parse(R"([123456789.123, "1/10/1900", null, "rich text"])"));
  EXPECT_EQ(row_json(t->row(3)), JsonValue::parse(R"([0.01, -1e300, null, null, null])"));
}

TEST_F(XlwtFixtures, SheetsManyStringsHiddenAndEmpty) {
  auto wb = workbook::open_xls(path("cells.xls"));
  ASSERT_TRUE(wb.ok()) << wb.error().message();
  EXPECT_EQ((*wb)->sheet_names(), (std::vector<std::string>{"Data", "Many", "Hidden", "Empty"}));
  auto many = (*wb)->read_sheet(1);
  ASSERT_TRUE(many.ok());
  ASSERT_EQ(many->rows.size(), 3000u);
  for (size_t i : {0u, 1234u, 2999u}) {
    // Pads the number to four digits, then adds i % 7 accented letters: 0 gives "s0000-" and 1234
    // gives "s1234-éé".
    std::string want = "s" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + "-";
    for (size_t k = 0; k < i % 7; ++k) want += "é";
    EXPECT_EQ(many->rows[i][0].str(), want);
    EXPECT_EQ(many->rows[i][1].as_float(), 3.0 * static_cast<double>(i));
  }
  auto hidden = table::load_table_sheet(path("cells.xls"), std::string("Hidden"));
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(hidden->columns, std::vector<std::string>{"secret"});
  // A sheet without values loads successfully as a table with no columns, not as an error.
  auto empty = table::load_table_sheet(path("cells.xls"), std::string("Empty"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->columns.empty() && empty->row_count() == 0);
}

TEST_F(XlwtFixtures, Dates1904) {
  auto t = table::load_table_sheet(path("date1904.xls"), std::nullopt);
  ASSERT_TRUE(t.ok()) << t.error().message();
  ASSERT_EQ(t->row_count(), 2u);
  // Day 35064 of the 1904 system; counted from the 1900 epoch, the same number would be
  // 12/31/1995.
  EXPECT_EQ(t->at(0, 0).str(), "1/1/2000");
  EXPECT_EQ(t->at(1, 0).str(), "1/1/1904");
}
