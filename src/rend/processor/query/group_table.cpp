#include "processor/query/group_table.h"

#include <memory>

#include "processor/query/aggregates.h"
#include "processor/query/grouping.h"

namespace tavlin::processor {

Result<Table> group_table(const Table& table, const std::vector<std::string>& group_by,
                          std::span<const JsonValue> specs, const GroupingPlan& plan) {
  auto key_cols = resolve_columns(table, group_by, "Group column not found: ");
  TAVLIN_RETURN_IF_ERROR(key_cols);

  Table out;
  out.columns = group_by;
  for (const JsonValue& spec : specs) out.columns.push_back(result_col_alias(spec));
  if (table.rows.empty()) return out;

  auto resolved = resolve_specs(table.columns, specs);
  TAVLIN_RETURN_IF_ERROR(resolved);
  if (auto f = check_row_limit(table)) return *f;

  // One pass over row slices on several threads finds each row's group and
  // reads the values the aggregates need; then the groups, split in parts,
  // are fed on several threads, each group's rows in table order.
  KeyTuples keys(key_cols.value());
  std::vector<uint32_t> first_row;
  RowKeys groups{key_cols.value(), [&](uint32_t r) {
                   bool is_new = false;
                   uint32_t g = keys.intern(table.rows[r], is_new);
                   if (is_new) first_row.push_back(r);
                   return g;
                 }, {}};
  SourceValues values(resolved.value(), table.rows.size());
  std::vector<RowKeys> text_keys = values.text_keys(table);
  std::vector<RowKeys*> sets = {&groups};
  for (RowKeys& k : text_keys) sets.push_back(&k);
  read_rows(table, sets, plan.slice_rows, [&](uint32_t r, const Row& row) { values.read_numbers(r, row); });
  values.take_text_ids(text_keys);

  const std::vector<uint32_t>& row_group = groups.ids;
  const GroupParts parts = split_groups(row_group, first_row.size(), plan);
  std::vector<std::unique_ptr<SlotAggregates>> aggs(parts.count);
  for (auto& a : aggs) a = std::make_unique<SlotAggregates>(table, resolved.value(), &values);
  for_rows_by_part(row_group, parts, plan.slice_rows, [&](size_t q, uint32_t r) { aggs[q]->add(parts.local[row_group[r]], r); });
  if (auto f = check_result_size(first_row.size(), out.columns.size())) return *f;

  out.rows.reserve(first_row.size());
  for (uint32_t g = 0; g < first_row.size(); ++g) {
    Row row;
    row.reserve(out.columns.size());
    const Row& first = table.rows[first_row[g]];
    for (size_t c : key_cols.value()) row.push_back(first[c]);
    const SlotAggregates& group_aggs = *aggs[parts.part[g]];
    for (size_t s = 0; s < specs.size(); ++s) row.push_back(group_aggs.result(parts.local[g], s));
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace tavlin::processor
