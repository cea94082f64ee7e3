#pragma once
// Table: column names and the cells of each column. Row: a row of cells built
// or copied apart from a table.
// Copies are deep in meaning (cells are immutable values).
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_value.h"
#include "table/cell.h"
#include "table/column.h"

namespace tavlin {

// One row of cells: its cells up to its last stored one. A row may be
// shorter than the table's columns; every cell past its stored end reads as
// null, so a sparse sheet costs the cells it has, not its rectangle. The width
// of a row is always its table's column count, never what it stores: reads
// take any column, writes go through the named calls below.
class Row {
 public:
  Row() = default;
  Row(std::initializer_list<Cell> cells) : cells_(cells) {}
  explicit Row(std::vector<Cell> cells) noexcept : cells_(std::move(cells)) {}

  // The cell at column c; null past the stored end.
  const Cell& operator[](size_t c) const { return c < cells_.size() ? cells_[c] : kNull; }

  // Cells stored: columns 0 .. stored() - 1.
  size_t stored() const { return cells_.size(); }
  std::span<const Cell> stored_cells() const { return cells_; }
  std::span<Cell> stored_cells() { return cells_; }
  const Cell* stored_data() const { return cells_.data(); }

  // Writes the cell at column c, growing the row as needed. A null past the
  // stored end is not stored: the row reads the same without it.
  void set(size_t c, Cell cell) {
    if (c < cells_.size()) {
      cells_[c] = std::move(cell);
    } else if (!cell.is_null()) {
      cells_.resize(c + 1);
      cells_[c] = std::move(cell);
    }
  }
  // The stored cell at column c to change in place; the row grows to hold it.
  Cell& slot(size_t c) {
    if (c >= cells_.size()) cells_.resize(c + 1);
    return cells_[c];
  }
  // Appends a cell at column stored().
  void push_back(Cell c) { cells_.push_back(std::move(c)); }
  template <class... A>
  Cell& emplace_back(A&&... a) {
    return cells_.emplace_back(std::forward<A>(a)...);
  }
  void reserve(size_t n) { cells_.reserve(n); }
  size_t capacity() const { return cells_.capacity(); }
  // Stores exactly n cells: drops the cells from column n on, or stores nulls
  // up to it.
  void resize_stored(size_t n) { cells_.resize(n); }
  // Drops the stored nulls at the end.
  void trim_nulls() {
    size_t n = cells_.size();
    while (n > 0 && cells_[n - 1].is_null()) --n;
    cells_.resize(n);
  }
  void clear() { cells_.clear(); }
  // Gives back memory a row holds beyond its stored cells.
  void shrink_to_fit() { cells_.shrink_to_fit(); }

  // Same cell at every column (stored nulls and missing ones are alike).
  bool operator==(const Row& o) const;

 private:
  static const Cell kNull;
  std::vector<Cell> cells_;
};

class Table;

// A row of a table read in place: cell c is the table's cell (r, c).
class RowRef {
 public:
  RowRef(const Table& t, size_t r) : t_(&t), r_(r) {}
  inline const Cell& operator[](size_t c) const;
  size_t index() const { return r_; }
  // A copy of the row's cells up to its last non-null one.
  Row to_row() const;

 private:
  const Table* t_;
  size_t r_;
};

// The rows of a table, read in place.
class RowRange {
 public:
  class iterator {
   public:
    using value_type = RowRef;
    using difference_type = std::ptrdiff_t;
    iterator(const Table* t, size_t r) : t_(t), r_(r) {}
    RowRef operator*() const { return RowRef(*t_, r_); }
    iterator& operator++() {
      ++r_;
      return *this;
    }
    bool operator==(const iterator& o) const { return r_ == o.r_; }
    bool operator!=(const iterator& o) const { return r_ != o.r_; }

   private:
    const Table* t_;
    size_t r_;
  };
  RowRange(const Table& t, size_t n) : t_(&t), n_(n) {}
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  RowRef operator[](size_t r) const { return RowRef(*t_, r); }
  iterator begin() const { return iterator(t_, 0); }
  iterator end() const { return iterator(t_, n_); }

 private:
  const Table* t_;
  size_t n_;
};

// Column names and the cells of every column, held by column (see Column).
// `data` has at most one column per name: a name without one reads as null.
// Copies share dictionaries, never anything that changes.
class Table {
 public:
  std::vector<std::string> columns;
  std::vector<Column> data;

  Table() = default;
  Table(std::vector<std::string> names, size_t rows) : columns(std::move(names)), nrows_(rows) {}
  // The table of these rows (each as short as it likes).
  static Table from_rows(std::vector<std::string> names, const std::vector<Row>& rows);

  Table clone() const { return *this; }
  size_t row_count() const { return nrows_; }
  size_t col_count() const { return columns.size(); }

  const Cell& at(size_t r, size_t c) const { return c < data.size() ? data[c][r] : Column::null_cell(); }
  RowRef row(size_t r) const { return RowRef(*this, r); }
  RowRange rows() const { return RowRange(*this, nrows_); }
  std::vector<Row> to_rows() const;

  // The cells of column c (an empty column for a name without cells).
  const Column& column(size_t c) const { return c < data.size() ? data[c] : kNoCells; }
  // Column c to change; the storage grows to hold it.
  Column& column(size_t c);
  // Writes the cell (r, c); rows grow to hold r.
  void set(size_t r, size_t c, Cell v);
  // Appends a row.
  void push_row(const Row& row);
  // Grows with null rows, or drops the rows from n on.
  void set_row_count(size_t n);
  // Replaces the rows, keeping the names.
  void assign_rows(const std::vector<Row>& rows);
  // Removes / inserts a column with its cells.
  void erase_column(size_t c);
  void insert_column(size_t at, std::string name, Column cells = Column());
  // Puts the cells as column c (a new last column when c == col_count()).
  void put_column(size_t c, Column cells);

  // Rows idx[0], idx[1], ... (a new table; dictionaries shared).
  Table gather(std::span<const uint32_t> idx) const;
  // The rows whose mask byte is set, in order; `kept` is how many are.
  Table keep(std::span<const uint8_t> mask, size_t kept) const;
  // Rows [from, to).
  Table slice_rows(size_t from, size_t to) const;
  // Reorders the rows in place: row i becomes old row order[i] (a permutation),
  // one column at a time.
  void permute(std::span<const uint32_t> order);

  // First column whose name equals `name` byte for byte.
  std::optional<size_t> col_idx(std::string_view name) const;
  // Object of column name -> cell over every column; a repeated name keeps
  // its first place and takes the later value.
  JsonValue row_to_obj(RowRef row) const;
  // New table with the given columns in the given order; a missing name
  // gives null cells.
  Table select_cols(const std::vector<std::string>& names) const;
  // Overwrites the first column of that name with string cells, or appends one.
  void add_const_column(const std::string& name, std::string_view value);

  // Column types (defined in col_type.cpp): numeric conversion after loading a
  // text file, and the conversions the user can force.
  bool convert_column(const std::string& name);
  // The same for the column at a position (no name lookup: loaders of wide files).
  bool convert_column_at(size_t col);
  void force_convert_column(const std::string& name, std::string_view target);

  // Preview and column information (defined in preview.cpp).
  JsonValue preview_data() const;
  JsonValue column_info(const std::string& name) const;

  // Same names, same row count, same cell everywhere.
  bool operator==(const Table& o) const;

  // The first rule the table breaks (no column storing more than row_count()
  // rows, each column sound in its encoding: see Column), or empty. Reads
  // every code.
  std::string fault() const;
  // Debug builds: stops the process with fault() when there is one, so a
  // writer that leaves a table unsound is caught where the table is built.
  // Nothing under NDEBUG.
  void verify() const {
#ifndef NDEBUG
    verify_or_abort();
#endif
  }
  // The same for column c alone, for calls that change one column: checking
  // the whole table there makes building a wide table quadratic.
  void verify_column(size_t c) const {
#ifndef NDEBUG
    verify_or_abort(c);
#else
    (void)c;
#endif
  }

 private:
  static const Column kNoCells;
  void verify_or_abort() const;
  void verify_or_abort(size_t c) const;
  size_t nrows_ = 0;
};

inline const Cell& RowRef::operator[](size_t c) const { return t_->at(r_, c); }

namespace table {

// The text of a cell: the one rule by which the engine turns a cell into text.
std::string cell_as_str(const Cell& c);
// Appends the cell text to `out` (no allocation for most cells).
void append_cell_text(std::string& out, const Cell& c);
// The text of a string cell without copying, or the text of another cell built
// in `buf`.
std::string_view cell_text_view(const Cell& c, std::string& buf);

// Null, or a string that is blank after Unicode trimming.
bool is_empty_cell(const Cell& c);

// Compact JSON text (no spaces, members in stored order), invalid UTF-8 replaced.
std::string compact_json(const JsonValue& v);

}  // namespace table
}  // namespace tavlin
