#include <gtest/gtest.h>

#include "workbook/grid_builder.h"

using namespace tavlin;
using namespace tavlin::workbook;

namespace {

std::vector<std::vector<std::string>> texts(const SheetGrid& g) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : g.rows) {
    EXPECT_EQ(r.size(), g.width);
    std::vector<std::string> row;
    for (const auto& c : r) row.push_back(c.is_null() ? "-" : table::cell_as_str(c));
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

  // Two cells far apart make a range far beyond any budget: refused before allocating.
  GridBuilder far;
  ASSERT_TRUE(far.add(0, 0, Cell::real(1)).ok());
  ASSERT_TRUE(far.add(4000000000u, 0, Cell::real(2)).ok());
  ASSERT_TRUE(far.add(4000000000u, 100000, Cell::real(2)).ok());
  auto big = far.finish();
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().message().find("too large"), std::string::npos);
}
