#pragma once
// Column: one column's cells, held by column, in one of two encodings:
//  - Coded: values that repeat are stored once in a dictionary and each row
//    keeps a 4-byte code. Code 0 is null and the only null in the dictionary
//    (a value may repeat at other codes); every code is below the
//    dictionary's size. No plain cells.
//  - Plain: the cells as they are, for mostly distinct values. No codes, no
//    dictionary.
// Rows past a column's stored end read as null, so a column without cells
// costs nothing and a sparse sheet costs its columns up to their last cell;
// a table's columns store at most its rows (Table::verify checks all this).
//
// Copy-on-write: rows taken from a column (a filter, a sort, a copy) keep its
// dictionary and copy only codes, and a write to a column whose dictionary is
// shared copies the dictionary first. Whether it is shared is read from the
// holders' count, which is sound only with one writer at a time: while a
// column is written, no other thread writes, copies or drops a column sharing
// its dictionary. Parallel tasks may read any column and write only columns
// of their own whose dictionaries no other task writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "table/cell.h"

namespace tavlin {

class Column {
 public:
  using Cells = std::vector<Cell, BigAllocator<Cell>>;
  using Codes = std::vector<uint32_t, BigAllocator<uint32_t>>;

  Column() = default;
  // Plain column of these cells, one per row from row 0.
  explicit Column(Cells cells);
  explicit Column(std::vector<Cell> cells)
      : Column(Cells(std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()))) {}

  // The cell at row r; null past the stored end.
  const Cell& operator[](size_t r) const {
    if (r < codes_.size()) return dict_cells_[codes_[r]];
    if (r < cells_.size()) return cells_[r];
    return null_cell();
  }
  static const Cell& null_cell();

  // Rows stored: 0 .. stored() - 1; every later row reads as null.
  size_t stored() const { return codes_.empty() ? cells_.size() : codes_.size(); }
  bool empty() const { return codes_.empty() && cells_.empty(); }
  enum class Encoding { Plain, Coded };
  // A column without stored rows is plain.
  Encoding encoding() const { return codes_.empty() ? Encoding::Plain : Encoding::Coded; }
  bool coded() const { return encoding() == Encoding::Coded; }

  // Writes the cell at row r, storing rows up to it as needed (a null past the
  // stored end is not stored).
  void set(size_t r, Cell c);
  // Stores exactly n rows: drops rows from n on, or stores nulls up to it.
  void resize_stored(size_t n);
  // Drops the stored nulls at the end.
  void trim_nulls();

  // Changes every stored value in place by `f(Cell&)`; f must depend on the
  // value alone, as it runs once per distinct value of a coded column.
  // Stored nulls are values too, and a value may turn null.
  template <class F>
  void update_values(F&& f) {
    if (coded()) {
      own_dictionary();
      bool to_null = false;
      for (size_t k = 1; k < dict_->size(); ++k) {
        f((*dict_)[k]);
        to_null = to_null || (*dict_)[k].is_null();
      }
      dict_cells_ = dict_->data();
      Cell from_null;
      f(from_null);
      if (to_null || !from_null.is_null()) recode_nulls(std::move(from_null));
    } else {
      for (Cell& c : cells_) f(c);
    }
  }
  // Calls f(const Cell&) for the values of rows [0, rows): once per value in
  // use for a coded column, once per row for a plain one (or a coded one
  // sharing a dictionary larger than its rows), and for null when rows past
  // the stored end are asked for. Stops when f returns false. For work where
  // neither order nor repeats matter.
  template <class F>
  void visit_values(size_t rows, F&& f) const {
    const size_t n = std::min(rows, stored());
    bool nulls = rows > n;
    if (coded() && dict_->size() <= stored()) {
      CountedVector<uint8_t> used(dict_->size(), 0);
      for (size_t r = 0; r < n; ++r) used[codes_[r]] = 1;
      for (size_t k = 0; k < used.size(); ++k)
        if (used[k] && !f(dict_cells_[k])) return;
    } else {
      for (size_t r = 0; r < n; ++r)
        if (!f((*this)[r])) return;
    }
    if (nulls) f(null_cell());
  }

  // The distinct values a coded column may hold (a value may repeat) and its
  // codes; empty spans for a plain column.
  std::span<const Cell> dictionary() const { return dict_ ? std::span<const Cell>(*dict_) : std::span<const Cell>(); }
  std::span<const uint32_t> codes() const { return codes_; }
  // The stored cells of a plain column (empty for a coded one).
  std::span<const Cell> plain_cells() const { return cells_; }

  // The rows idx[0], idx[1], ... of this column, in that order (indexes past
  // the stored end give null). A coded column shares its dictionary.
  Column gather(std::span<const uint32_t> idx) const;
  // The rows whose mask byte is set, in order; `kept` is how many are.
  Column keep(std::span<const uint8_t> mask, size_t kept) const;
  // Rows [from, to).
  Column slice(size_t from, size_t to) const;


  // Compared cell by cell over the longer stored length.
  bool operator==(const Column& o) const;

  // The first rule of its encoding (see the top) the column breaks as a
  // column of a table of `rows` rows, or empty. Reads every code.
  std::string fault(size_t rows) const;

 private:
  friend class ColumnBuilder;
  void own_dictionary();
  void to_plain();
  // After update_values, keeping null at code 0 alone: the rows null before
  // read `from_null` when it is not null, and the rows whose value turned
  // null take code 0 (the value leaves the dictionary).
  void recode_nulls(Cell from_null);

  Codes codes_;                   // coded: one per stored row
  std::shared_ptr<Cells> dict_;   // coded: code 0 is always null
  const Cell* dict_cells_ = nullptr;  // dict_->data(), for reads
  Cells cells_;                   // plain: one per stored row
};

// Builds a column row by row, storing each distinct value once while values
// repeat, and turning plain when nearly all are distinct.
class ColumnBuilder {
 public:
  // Stores each distinct value once; the values are judged distinct (and
  // kept plain from then on) once kJudgeRows rows are in, and again as more
  // come.
  ColumnBuilder();
  // The same, judged first once `rows` rows are in.
  static ColumnBuilder judged_after(size_t rows) { return ColumnBuilder(false, rows); }
  // Stores each distinct value once, however many there are (values already
  // judged worth a dictionary).
  static ColumnBuilder never_judged() { return ColumnBuilder(false, SIZE_MAX); }
  // Keeps every cell as it comes, without looking for repeats (a short piece
  // whose values a later builder judges anyway).
  static ColumnBuilder plain_cells() { return ColumnBuilder(true, kJudgeRows); }
  ~ColumnBuilder();
  ColumnBuilder(ColumnBuilder&&) noexcept;
  ColumnBuilder& operator=(ColumnBuilder&&) noexcept;

  // Appends a cell at row size().
  void push(Cell&& c);
  void push(const Cell& c) { push(Cell(c)); }
  // The same as push(Cell::string(s)); a text the dictionary holds is found
  // by its bytes, without making a cell.
  void push_text(std::string_view s);
  void push_nulls(size_t n);
  // Appends every row of a column (its stored rows, then `rows` - stored nulls).
  void append(const Column& c, size_t rows);
  // The same, moving the column's cells; the column is left empty.
  void append(Column&& c, size_t rows);
  size_t size() const { return rows_; }
  // Room for n rows.
  void reserve(size_t n);
  // The column (trailing nulls not stored); the builder is left empty.
  Column finish();
  // Holds its cells plain (as opposed to coded).
  bool plain() const { return plain_; }

  static constexpr size_t kJudgeRows = 65536;

 private:
  struct Index;
  ColumnBuilder(bool plain, size_t judge_rows);
  // The dictionary and its index, made on first need.
  void open_dictionary();
  uint32_t intern(Cell&& c);
  void add_code(uint32_t code);
  void go_plain();

  size_t rows_ = 0;
  size_t nulls_ = 0;  // nulls pushed since the last stored cell
  bool plain_ = false;
  size_t judge_rows_ = kJudgeRows;
  Column col_;
  std::unique_ptr<Index> index_;
};

}  // namespace tavlin
