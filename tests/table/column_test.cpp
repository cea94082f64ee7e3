#include "table/column.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table/table.h"

namespace tavlin {
namespace {

Cell S(const std::string& s) { return Cell::string(s); }

Column build(const std::vector<Cell>& cells) {
  ColumnBuilder b;
  for (const Cell& c : cells) b.push(c);
  return b.finish();
}

void expect_reads(const Column& col, const std::vector<Cell>& cells) {
  for (size_t r = 0; r < cells.size() + 3; ++r) {
    const Cell& want = r < cells.size() ? cells[r] : Column::null_cell();
    ASSERT_TRUE(col[r].same_as(want)) << "row " << r;
  }
}

TEST(Column, StoresRepeatsOnceAndMostlyDistinctValuesPlain) {
  const std::string long_text(40, 'q');
  std::vector<Cell> few, distinct, signs;
  for (int i = 0; i < 10000; ++i) few.push_back(i % 3 == 0 ? Cell() : i % 3 == 1 ? S(long_text) : Cell::uint(7));
  // Values are judged distinct only over enough rows.
  for (int i = 0; i < 70000; ++i) distinct.push_back(S("id" + std::to_string(i)));
  few.push_back(Cell());  // trailing nulls are not stored
  // -0.0 equals 0.0 but prints apart: both are kept.
  signs = {Cell::real(0.0), Cell::real(-0.0), Cell::real(0.0), S("0")};

  Column a = build(few), b = build(distinct), c = build(signs);
  EXPECT_TRUE(a.coded());
  EXPECT_EQ(a.dictionary().size(), 3u);  // null, the text, 7
  EXPECT_EQ(a.stored(), few.size() - 2);
  EXPECT_FALSE(b.coded());
  EXPECT_LT(a.codes().size() * sizeof(uint32_t) + a.dictionary().size() * sizeof(Cell),
            b.plain_cells().size() * sizeof(Cell) / 3);
  expect_reads(a, few);
  expect_reads(b, distinct);
  expect_reads(c, signs);
}

TEST(Column, TakenRowsShareTheDictionaryAndChangesStayApart) {
  std::vector<Cell> cells;
  for (int i = 0; i < 100; ++i) cells.push_back(S("v" + std::to_string(i % 4)));
  Column base = build(cells);
  const std::vector<uint32_t> idx = {99, 0, 500, 3};
  Column some = base.gather(idx);
  EXPECT_EQ(some.dictionary().data(), base.dictionary().data());
  expect_reads(some, {S("v3"), S("v0"), Cell(), S("v3")});

  some.set(1, S("new"));
  some.update_values([](Cell& v) {
    if (v.is_string()) v = S(std::string(v.str()) + "!");
  });
  expect_reads(some, {S("v3!"), S("new!"), Cell(), S("v3!")});
  expect_reads(base, cells);  // the shared dictionary never changed

  std::vector<uint8_t> mask(100, 0);
  mask[2] = mask[5] = 1;
  expect_reads(base.keep(mask, 2), {S("v2"), S("v1")});
  expect_reads(base.slice(98, 200), {S("v2"), S("v3")});
}

TEST(Column, ValueUpdatesReachNullRows) {
  Column col = build({S("a"), Cell(), S("a"), Cell()});
  col.resize_stored(4);  // the last null is stored too
  int calls = 0;
  col.update_values([&](Cell& v) {
    ++calls;
    if (v.is_null()) v = S("");
  });
  EXPECT_EQ(calls, 2);  // "a" and null, once each
  expect_reads(col, {S("a"), S(""), S("a"), S("")});
  col.set(0, Cell());  // a null written later is null again
  expect_reads(col, {Cell(), S(""), S("a"), S("")});
}

TEST(Column, PiecesJoinAsIfPushedOneByOne) {
  std::vector<Cell> all;
  ColumnBuilder whole, joined;
  for (int piece = 0; piece < 4; ++piece) {
    ColumnBuilder b;
    const size_t rows = piece == 1 ? 70000 : 50;  // piece 1 turns plain
    for (size_t i = 0; i < rows; ++i) {
      Cell c = piece == 1 ? S("u" + std::to_string(i)) : i % 5 == 0 ? Cell() : S("k" + std::to_string(i % 7));
      all.push_back(c);
      whole.push(c);
      b.push(std::move(c));
    }
    const size_t padded = piece == 2 ? 10 : 0;  // rows past the piece's stored end
    for (size_t i = 0; i < padded; ++i) all.push_back(Cell()), whole.push(Cell());
    joined.append(b.finish(), rows + padded);
  }
  Column a = whole.finish(), b = joined.finish();
  EXPECT_TRUE(a == b);
  expect_reads(b, all);
}

// Values turned null by update_values, then the column appended to a builder
// (as pieces are joined): the nulls stay null and later rows keep their values.
TEST(Column, ValuesTurnedNullAppendAsNull) {
  const std::vector<std::vector<std::string>> cases = {
      {"b", "a", "b", "c", "a"},  // a null in the first row
      {"a", "b", "a", "b", "c"},  // a null after a stored value
      {"b", "b", "b"},            // every value
      {"a", "c", "b"},            // the last row only
  };
  for (const auto& texts : cases) {
    std::vector<Cell> cells, want;
    for (const std::string& t : texts) {
      cells.push_back(S(t));
      want.push_back(t == "b" ? Cell() : S(t));
    }
    Column col = build(cells);
    ASSERT_TRUE(col.coded());
    col.update_values([](Cell& v) {
      if (v.is_string() && v.str() == "b") v = Cell();
    });
    EXPECT_EQ(col.fault(texts.size()), "");
    expect_reads(col, want);

    for (bool first : {true, false}) {  // the first piece, or one after another
      ColumnBuilder joined;
      std::vector<Cell> all;
      if (!first) joined.push(S("a")), all.push_back(S("a"));
      for (int i = 0; i < 2; ++i) {
        joined.append(col, texts.size());
        all.insert(all.end(), want.begin(), want.end());
      }
      Column out = joined.finish();
      EXPECT_EQ(out.fault(all.size()), "");
      expect_reads(out, all);
    }
  }
}

TEST(Column, EncodingNamesHowCellsAreHeld) {
  std::vector<Cell> distinct;
  for (int i = 0; i < 70000; ++i) distinct.push_back(Cell::uint(i));
  EXPECT_EQ(build({S("x"), S("x")}).encoding(), Column::Encoding::Coded);
  EXPECT_EQ(build(distinct).encoding(), Column::Encoding::Plain);
  EXPECT_EQ(Column().encoding(), Column::Encoding::Plain);
  EXPECT_EQ(build({Cell(), Cell()}).encoding(), Column::Encoding::Plain);  // nothing stored
}

TEST(Table, FaultNamesTheBrokenRule) {
  // A numeric conversion turns "inf" null: the column stays sound.
  Table t = Table::from_rows({"n"}, {Row{S("1")}, Row{S("inf")}, Row{S("1")}, Row{S("inf")}});
  ASSERT_TRUE(t.column(0).coded());
  t.force_convert_column("n", "numeric");
  EXPECT_EQ(t.fault(), "");
  expect_reads(t.column(0), {Cell::real(1), Cell(), Cell::real(1), Cell()});

  Table longer({"a"}, 2);
  longer.column(0) = build({S("x"), S("y"), S("x")});  // a writer past the rows
  EXPECT_EQ(longer.fault(), "column 0: stores 3 rows of 2");
}

// Texts pushed as bytes are found in the dictionary as the cells made of
// them are, among numbers and nulls, through the index's growth.
TEST(Column, TextsPushedAsBytesStoreAsCells) {
  const std::string long_text(40, 'q');
  struct Case {
    const char* what;
    std::vector<Cell> cells;
  };
  std::vector<Case> cases = {
      {"short and long repeats", {S("a"), S(long_text), S("a"), Cell(), S(long_text), S("")}},
      {"texts beside numbers of the same look", {S("0"), Cell::real(0.0), S("0"), Cell::uint(0), S("")}},
      {"fifteen and sixteen bytes", {S(std::string(15, 'x')), S(std::string(16, 'x')), S(std::string(15, 'x'))}},
      {"many values", {}},
  };
  for (int i = 0; i < 20000; ++i) cases.back().cells.push_back(i % 4 ? S("v" + std::to_string(i % 3000)) : Cell::uint(i % 50));
  for (const Case& c : cases) {
    ColumnBuilder by_bytes;
    for (const Cell& cell : c.cells) {
      if (cell.is_string()) by_bytes.push_text(cell.str());
      else by_bytes.push(cell);
    }
    Column a = build(c.cells), b = by_bytes.finish();
    ASSERT_EQ(a.coded(), b.coded()) << c.what;
    EXPECT_EQ(a.dictionary().size(), b.dictionary().size()) << c.what;
    expect_reads(b, c.cells);
  }
}

// A builder judges its values on the rows asked for, or never.
TEST(Column, ValuesJudgedOnTheRowsAskedFor) {
  ColumnBuilder early = ColumnBuilder::judged_after(100), never = ColumnBuilder::never_judged();
  std::vector<Cell> cells;
  for (int i = 0; i < 70000; ++i) cells.push_back(S("id" + std::to_string(i)));
  for (size_t i = 0; i < 100; ++i) early.push(cells[i]);
  EXPECT_TRUE(early.plain());
  for (const Cell& c : cells) never.push_text(c.str());
  EXPECT_FALSE(never.plain());
  Column b = never.finish();
  EXPECT_TRUE(b.coded());
  expect_reads(b, cells);
}

// Pieces moved into a builder read as pieces copied into one, whichever way
// each is held; a moved piece is left empty.
TEST(Column, MovedPiecesJoinAsCopiedOnes) {
  auto piece = [](bool plain, int from, int rows) {
    ColumnBuilder b = plain ? ColumnBuilder::plain_cells() : ColumnBuilder();
    for (int i = from; i < from + rows; ++i) {
      if (i % 6 == 0) b.push_nulls(1);
      else b.push(S("p" + std::to_string(i % 9) + std::string(i % 2 ? 20 : 0, 'z')));
    }
    return b.finish();
  };
  for (bool into_plain : {false, true})
    for (int forms = 0; forms < 8; ++forms) {
      ColumnBuilder copied = into_plain ? ColumnBuilder::plain_cells() : ColumnBuilder();
      ColumnBuilder moved = into_plain ? ColumnBuilder::plain_cells() : ColumnBuilder();
      for (int k = 0; k < 3; ++k) {
        const bool plain = forms >> k & 1;
        const Column p = piece(plain, k * 50, 50);
        Column m = piece(plain, k * 50, 50);
        copied.append(p, 53);
        moved.append(std::move(m), 53);
        EXPECT_TRUE(m.empty());
      }
      Column a = copied.finish(), b = moved.finish();
      EXPECT_TRUE(a == b) << into_plain << " " << forms;
      EXPECT_EQ(a.stored(), b.stored());
    }
}

TEST(Column, ValuesVisitedOnceWithNullPastTheEnd) {
  Column col = build({S("x"), S("y"), S("x")});
  std::vector<std::string> seen;
  col.visit_values(5, [&](const Cell& v) {
    seen.push_back(v.is_null() ? "<null>" : std::string(v.str()));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "<null>"}));
}

}  // namespace
}  // namespace tavlin
