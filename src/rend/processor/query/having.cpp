/*
 * Keeps the rows of a grouped or pivoted result that pass the having entries. Without pivoting, or
 * with no entries, the work goes to apply_sql_conditions. For a pivot result, every entry is first
 * resolved to one column or a set of columns, and only then are rows tested, so an unknown name
 * fails before any row is dropped.
 */
#include "processor/query/having.h"

#include <algorithm>

#include "filters/cell_values.h"
#include "processor/query/aggregates.h"
#include "processor/query/conditions.h"
#include "processor/query/entry_members.h"
#include "processor/query/value_compare.h"

namespace tavlin::processor {

Result<HavingColumn> resolve_having_column(const Table& table, std::string_view name,
                                           std::span<const JsonValue> specs, size_t key_count) {
  if (auto c = table.col_idx(name)) return HavingColumn{HavingColumn::Single{*c}};
  AppError missing("Condition column not found: " + std::string(name));
  bool is_alias = std::any_of(specs.begin(), specs.end(), [&](const JsonValue& s) { return result_col_alias(s) == name; });
  if (!is_alias) return missing;
  HavingColumn::Sum sum;
  // Value columns start after the key columns. With one spec, pivot_table names them by key text
  // alone, so there is no alias to test; with two, "A n" and "A m", the name "n" picks the first.
  for (size_t c = key_count; c < table.columns.size(); ++c) {
    // With several specs, a plain suffix test on the names picks the columns.
    if (specs.size() == 1 || std::string_view(table.columns[c]).ends_with(name)) sum.positions.push_back(c);
  }
  if (sum.positions.empty()) return missing;
  return HavingColumn{std::move(sum)};
}

Status apply_sql_having(Table& table, std::span<const JsonValue> entries, std::span<const JsonValue> specs,
                        bool pivoting, size_t key_count) {
  if (entries.empty() || !pivoting) return apply_sql_conditions(table, entries);
  std::vector<HavingColumn> targets;
  std::vector<PreparedCondition> conds;
  for (const JsonValue& e : entries) {
    auto target = resolve_having_column(table, entry_text_or(e, "column", ""), specs, key_count);
    TAVLIN_RETURN_IF_ERROR(target);
    targets.push_back(std::move(target.value()));
    conds.emplace_back(e);
  }
  // targets and conds were filled in step, so index i means the same entry in both.
  retain_rows(table, [&](size_t r) {
    return fold_conditions(conds, [&](size_t i) {
      if (auto* single = std::get_if<HavingColumn::Single>(&targets[i].target))
        return conds[i].matches(table.at(r, single->pos));
      NumberSum sum;
      for (size_t p : std::get<HavingColumn::Sum>(targets[i].target).positions) {
        // Cells that give no number are left out of the sum.
        if (auto x = filters::cell_number(table.at(r, p))) sum.add(*x);
      }
      return conds[i].matches(round4_cell(sum.value()));
    });
  });
  return ok_status();
}

}  // namespace tavlin::processor
