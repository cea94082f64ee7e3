#include <gtest/gtest.h>

#include "base/budget.h"
#include "table/table.h"
#include "workbook/grid_builder.h"

using namespace tavlin;
using namespace tavlin::workbook;

namespace {

std::vector<std::vector<std::string>> texts(const SheetGrid& g) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : g.rows) {
    EXPECT_LE(r.stored(), g.width);
    std::vector<std::string> row;
    for (size_t j = 0; j < g.width; ++j) row.push_back(r[j].is_null() ? "-" : table::cell_as_str(r[j]));
    out.push_back(row);
  }
  return out;
}

}  // namespace

TEST(GridBuilder, UsedRangeFromCellsInOrder) {
  GridBuilder b;
  ASSERT_TRUE(b.add(2, 3, Cell::string("a")).ok());
  ASSERT_TRUE(b.add(2, 5, Cell::real(1)).ok());
  ASSERT_TRUE(b.add(4, 2, Cell::null()).ok());  // an error value: in range, null
  ASSERT_TRUE(b.add(5, 4, Cell::boolean(true)).ok());
  auto g = b.finish();
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->first_row, 2u);
  EXPECT_EQ(g->first_col, 2u);
  EXPECT_EQ(g->width, 4u);
  using V = std::vector<std::vector<std::string>>;
  EXPECT_EQ(texts(*g), (V{{"-", "a", "-", "1"}, {"-", "-", "-", "-"}, {"-", "-", "-", "-"}, {"-", "-", "true", "-"}}));
}

TEST(GridBuilder, RowsAndCellsOutOfOrder) {
  GridBuilder b;
  ASSERT_TRUE(b.add(3, 1, Cell::string("x")).ok());
  ASSERT_TRUE(b.add(1, 2, Cell::string("b")).ok());
  ASSERT_TRUE(b.add(1, 0, Cell::string("a")).ok());  // column before the row's first
  ASSERT_TRUE(b.add(3, 1, Cell::string("y")).ok());  // same position again: later wins
  ASSERT_TRUE(b.add(1, 1, Cell::string("m")).ok());  // row 1 again, after row 3
  auto g = b.finish();
  ASSERT_TRUE(g.ok());
  using V = std::vector<std::vector<std::string>>;
  EXPECT_EQ(texts(*g), (V{{"a", "m", "b"}, {"-", "-", "-"}, {"-", "y", "-"}}));
}

TEST(GridBuilder, EmptyAndOversized) {
  GridBuilder empty;
  auto g = empty.finish();
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->width, 0u);
  EXPECT_TRUE(g->rows.empty());

  // Two cells far apart make a range far beyond any budget: refused as the
  // second arrives, in either order.
  for (bool low_first : {true, false}) {
    GridBuilder far;
    ASSERT_TRUE(far.add(low_first ? 0 : 4000000000u, 0, Cell::real(1)).ok());
    auto st = far.add(low_first ? 4000000000u : 0, 100000, Cell::real(2));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), "Sheet is too large to load (4000000001 rows x 100001 columns)");
  }
}

// The range counts what its rows and columns take beside the cells: one row
// more than fits the budget is refused as its cell arrives.
TEST(GridBuilder, RangeCountsItsRowsAndColumns) {
  budget::ScopedLimit limit(budget::stored_table_bytes(100000, 0, 8));
  GridBuilder fits;
  ASSERT_TRUE(fits.add(0, 0, Cell::real(1)).ok());
  EXPECT_TRUE(fits.add(99999, 7, Cell::real(2)).ok());
  GridBuilder b;
  ASSERT_TRUE(b.add(0, 0, Cell::real(1)).ok());
  auto st = b.add(100000, 7, Cell::real(2));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "Sheet is too large to load (100001 rows x 8 columns)");
}

// Parts of one row that arrive apart (right to left, or after later rows)
// fold into one row, later cells winning.
TEST(GridBuilder, RowPartsFoldTogether) {
  GridBuilder b;
  for (uint32_t c = 6; c-- > 2;) ASSERT_TRUE(b.add(0, c, Cell::real(c)).ok());
  ASSERT_TRUE(b.add(2, 0, Cell::string("z")).ok());
  ASSERT_TRUE(b.add(0, 0, Cell::string("a")).ok());
  ASSERT_TRUE(b.add(0, 3, Cell::string("b")).ok());
  ASSERT_TRUE(b.add(1, 5, Cell::null()).ok());
  auto g = b.finish();
  ASSERT_TRUE(g.ok());
  using V = std::vector<std::vector<std::string>>;
  EXPECT_EQ(texts(*g), (V{{"a", "-", "2", "b", "4", "5"}, {"-", "-", "-", "-", "-", "-"}, {"z", "-", "-", "-", "-", "-"}}));
}

// Folding parts gives what the cells in reading order give: a later error
// value clears an earlier cell, a gap clears nothing; also when the later
// part comes from another builder (another piece of the sheet).
TEST(GridBuilder, LaterErrorValuesReplaceEarlierCells) {
  using V = std::vector<std::vector<std::string>>;
  for (bool pieces : {false, true}) {
    GridBuilder first;
    ASSERT_TRUE(first.add(0, 0, Cell::real(1)).ok());
    ASSERT_TRUE(first.add(0, 1, Cell::real(2)).ok());
    ASSERT_TRUE(first.add(0, 3, Cell::real(3)).ok());
    ASSERT_TRUE(first.add(1, 2, Cell::null()).ok());
    GridBuilder second;
    GridBuilder& later = pieces ? second : first;
    ASSERT_TRUE(later.add(0, 3, Cell::null()).ok());      // error over a value
    ASSERT_TRUE(later.add(0, 1, Cell::null()).ok());      // written over in the same part next
    ASSERT_TRUE(later.add(0, 1, Cell::real(5)).ok());
    ASSERT_TRUE(later.add(1, 2, Cell::string("v")).ok());  // a value over an error
    if (pieces) first.append(std::move(second));
    auto g = first.finish();
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(texts(*g), (V{{"1", "5", "-", "-"}, {"-", "-", "v", "-"}})) << pieces;
  }
}

// Rows written right to left, the first one too, give the same grid as left to right.
TEST(GridBuilder, RowsRightToLeft) {
  GridBuilder ltr, rtl;
  for (uint32_t r = 0; r < 4; ++r) {
    const uint32_t first = r == 2 ? 3 : 1, last = r == 1 ? 9 : 7;
    for (uint32_t c = first; c <= last; ++c) ASSERT_TRUE(ltr.add(r, c, Cell::real(r * 10 + c)).ok());
    for (uint32_t c = last + 1; c-- > first;) ASSERT_TRUE(rtl.add(r, c, Cell::real(r * 10 + c)).ok());
  }
  auto a = ltr.finish();
  auto b = rtl.finish();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->first_col, 1u);
  EXPECT_EQ(b->first_col, 1u);
  EXPECT_EQ(texts(*b), texts(*a));
}
