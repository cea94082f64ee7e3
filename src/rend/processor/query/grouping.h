#pragma once
// Telling rows apart by the texts of key columns: ids of key tuples in
// first-appearance order, from one hash map per column and pair maps that fold
// the column ids into tuple ids. Rows are never copied.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "processor/query/key_ids.h"
#include "table/table.h"

namespace tavlin::processor {

class KeyTuples {
 public:
  explicit KeyTuples(std::vector<size_t> cols);
  // The id of the row's tuple of key texts (0, 1, ... in first-appearance
  // order); `is_new` tells whether this row is the first with that tuple.
  uint32_t intern(const Row& row, bool& is_new);
  size_t size() const { return count_; }

 private:
  std::vector<size_t> cols_;
  std::vector<TextIds> texts_;
  std::vector<PairIds> pairs_;
  std::string buf_;
  size_t count_ = 0;
};

// The text of a cell for keys: a view of a text cell, else built in `buf`.
inline std::string_view key_text(const Cell& c, std::string& buf) {
  return c.is_string() ? c.str() : table::cell_text_view(c, buf);
}

// Positions of the named columns (first column of each name). The first name
// that is missing fails with `missing_prefix` followed by the name.
Result<std::vector<size_t>> resolve_columns(const Table& table, const std::vector<std::string>& names,
                                            std::string_view missing_prefix);

// Fails when the table has too many rows for 32-bit row indices.
std::optional<AppError> check_row_limit(const Table& table);
// Fails before allocating a result of rows x cols cells past the memory budget.
std::optional<AppError> check_result_size(uint64_t rows, uint64_t cols);

}  // namespace tavlin::processor
