#pragma once
// Telling rows apart by the texts of key columns: ids of key tuples in
// first-appearance order, from one hash map per column and pair maps that fold
// the column ids into tuple ids. Rows are never copied.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/big_alloc.h"
#include "processor/query/key_ids.h"
#include "table/table.h"

namespace tavlin::processor {

class KeyTuples {
 public:
  // Tuples of the key columns `cols` of `table`, for about `rows` rows: a
  // coded column whose dictionary is not much larger than that has the text
  // of each code interned once, not that of each row.
  KeyTuples(const Table& table, std::vector<size_t> cols, size_t rows);
  // The id of row r's tuple of key texts (0, 1, ... in first-appearance
  // order); `is_new` tells whether this row is the first with that tuple.
  uint32_t intern(size_t r, bool& is_new);
  size_t size() const { return count_; }

 private:
  struct Key {
    const Column* col = nullptr;
    std::span<const uint32_t> codes;
    std::span<const Cell> dict;
    CountedVector<uint32_t> code_text;  // per code: its text id, or UINT32_MAX; empty: cells are read
    TextIds texts;

    uint32_t text_id(size_t r, std::string& buf);
  };
  std::vector<Key> keys_;
  std::vector<PairIds> pairs_;
  std::string buf_;
  size_t count_ = 0;
};

// Per-row ids, written in full by the passes that make them: resizing leaves
// them unset rather than zeroing them first on one thread. Counted, as they
// grow with the rows.
template <class T>
struct UnsetAllocator : BigAllocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) {}  // NOLINT: allocators convert
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using RowIds = std::vector<uint32_t, UnsetAllocator<uint32_t>>;

// How the grouping passes split their work over threads: rows in slices of
// `slice_rows`, groups in `parts` (0: one part per thread, or a single part
// when the table fits in one slice).
struct GroupingPlan {
  size_t slice_rows = size_t{1} << 16;
  size_t parts = 0;
};

// Ids of the rows' tuples of key texts in `cols`. The slices tell their
// tuples apart on several threads; then `global(r)` is called with the first
// row of each tuple of each slice, slice by slice in table order (so r only
// grows), and gives the id all the rows of that tuple get.
struct RowKeys {
  std::vector<size_t> cols;
  std::function<uint32_t(uint32_t r)> global;
  RowIds ids;  // per row, filled by read_rows
};

// One pass over the rows in slices of `slice_rows` on several threads: the
// ids of every key set, and `each_slice(begin, end)` on every slice of rows
// (from several threads, each row once).
void read_rows(const Table& table, std::span<RowKeys* const> keys, size_t slice_rows,
               const std::function<void(size_t begin, size_t end)>& each_slice);

// Groups dealt out to parts of about equal row counts. Each group lies in one
// part, so its rows are fed to its aggregates by one thread in table order
// and every result is the one-thread result, bit for bit.
struct GroupParts {
  size_t count = 1;
  CountedVector<uint32_t> part;   // per group
  CountedVector<uint32_t> local;  // per group: its number within its part
};
GroupParts split_groups(const RowIds& row_group, size_t groups, const GroupingPlan& plan);

// Runs feed(part, r) on every row r (table order within a part), the parts
// on several threads. The rows are first sorted by part, in slices of
// `slice_rows` on several threads, so that each part reads only its rows.
void for_rows_by_part(const RowIds& row_group, const GroupParts& parts, size_t slice_rows,
                      const std::function<void(size_t part, uint32_t r)>& feed);

// The text of a cell for keys: a view of a text cell, else built in `buf`.
inline std::string_view key_text(const Cell& c, std::string& buf) {
  return c.is_string() ? c.str() : table::cell_text_view(c, buf);
}

// A result column pushed cell by cell. A short column stays plain: on a few
// rows a dictionary costs more than it saves (a wide pivot result has many).
class ResultColumn {
 public:
  explicit ResultColumn(size_t rows) : plain_(rows < 32) {
    if (plain_) cells_.reserve(rows);
    else builder_.reserve(rows);
  }
  void push(const Cell& c) {
    if (plain_) cells_.push_back(c);
    else builder_.push(c);
  }
  Column finish() { return plain_ ? Column(std::move(cells_)) : builder_.finish(); }

 private:
  bool plain_;
  std::vector<Cell> cells_;
  ColumnBuilder builder_;
};

// Positions of the named columns (first column of each name). The first name
// that is missing fails with `missing_prefix` followed by the name.
Result<std::vector<size_t>> resolve_columns(const Table& table, const std::vector<std::string>& names,
                                            std::string_view missing_prefix);

// Fails when the table has too many rows for 32-bit row indices.
std::optional<AppError> check_row_limit(const Table& table);
// Fails before allocating a result of rows x cols cells past the memory budget.
std::optional<AppError> check_result_size(uint64_t rows, uint64_t cols);

}  // namespace tavlin::processor
