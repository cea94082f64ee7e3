#include "processor/query/grouping.h"

#include "base/budget.h"
#include "base/number_text.h"

namespace tavlin::processor {

KeyTuples::KeyTuples(std::vector<size_t> cols)
    : cols_(std::move(cols)), texts_(cols_.size()), pairs_(cols_.empty() ? 0 : cols_.size() - 1) {}

uint32_t KeyTuples::intern(const Row& row, bool& is_new) {
  static const Cell null_cell;
  uint32_t id = 0;
  for (size_t c = 0; c < cols_.size(); ++c) {
    const Cell& cell = cols_[c] < row.size() ? row[cols_[c]] : null_cell;
    uint32_t t = texts_[c].intern(key_text(cell, buf_));
    id = c == 0 ? t : pairs_[c - 1].intern(id, t);
  }
  is_new = id == count_;
  if (is_new) ++count_;
  return id;
}

Result<std::vector<size_t>> resolve_columns(const Table& table, const std::vector<std::string>& names,
                                            std::string_view missing_prefix) {
  std::vector<size_t> cols;
  cols.reserve(names.size());
  for (const std::string& name : names) {
    auto c = table.col_idx(name);
    if (!c) return AppError(std::string(missing_prefix) + name);
    cols.push_back(*c);
  }
  return cols;
}

std::optional<AppError> check_row_limit(const Table& table) {
  if (table.rows.size() >= UINT32_MAX) return AppError("Too many rows to group");
  return std::nullopt;
}

std::optional<AppError> check_result_size(uint64_t rows, uint64_t cols) {
  if (budget::cells_fit(rows, cols)) return std::nullopt;
  std::string msg = "Result too large: ";
  num::append_uint(msg, rows);
  msg += " rows x ";
  num::append_uint(msg, cols);
  msg += " columns exceed the available memory";
  return AppError(msg);
}

}  // namespace tavlin::processor
