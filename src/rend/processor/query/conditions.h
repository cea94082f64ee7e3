#pragma once
// Conditions on rows (the WHERE step) and the test of one condition on a cell.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/big_alloc.h"
#include "base/json_value.h"
#include "table/cell.h"
#include "table/table.h"

namespace tavlin::processor {

// One condition entry read once: operator, trimmed value and what the tests
// need of it (its number, lower-cased form, IN list).
class PreparedCondition {
 public:
  explicit PreparedCondition(const JsonValue& entry);

  bool matches(const Cell& cell) const;
  // True when the entry joins the result so far with OR (else AND).
  bool joins_with_or() const { return join_or_; }

 private:
  enum class Op { Eq, Ne, Gt, Lt, Ge, Le, In, NotIn, Like, NotLike, IsEmpty, IsNotEmpty, Unknown };
  struct Item {
    std::string text;
    std::optional<double> number;
  };

  Op op_ = Op::Unknown;
  bool join_or_ = false;
  std::string value_;
  std::optional<double> value_num_;
  std::string value_lower_;
  std::vector<Item> items_;
};

bool condition_matches(const Cell& cell, const JsonValue& entry);

// Folds the tests of a row left to right (OR or AND by each entry's join, no
// precedence). `test(i)` tests entry i on the row.
template <class Test>
bool fold_conditions(const std::vector<PreparedCondition>& conds, Test&& test) {
  bool result = test(size_t{0});
  for (size_t i = 1; i < conds.size(); ++i) {
    // Every test is pure, so a result that the join cannot change skips it.
    if (conds[i].joins_with_or()) {
      if (!result) result = test(i);
    } else {
      if (result) result = test(i);
    }
  }
  return result;
}

// Keeps the rows r for which `keep(r)` holds, in order.
template <class Keep>
void retain_rows(Table& table, Keep&& keep) {
  const size_t n = table.row_count();
  CountedVector<uint8_t> mask(n);
  size_t kept = 0;
  for (size_t r = 0; r < n; ++r) kept += mask[r] = keep(r) ? 1 : 0;
  if (kept != n) table = table.keep(mask, kept);
}

// Keeps the rows that satisfy the fold of the entries. Fails, with the table
// unchanged, when an entry's column is not a column of the table.
Status apply_sql_conditions(Table& table, std::span<const JsonValue> entries);

// The same over a table that stays unchanged: the rows that satisfy the fold,
// tested in slices of `slice_rows` on several threads and copied in order
// into a new table with the same columns. Throws std::bad_alloc when the kept
// rows do not fit the memory budget.
Result<Table> filter_table(const Table& table, std::span<const JsonValue> entries,
                           size_t slice_rows = size_t{1} << 16);

}  // namespace tavlin::processor
