#include "processor/query/group_table.h"

#include <memory>

#include "base/parallel.h"
#include "processor/query/aggregates.h"
#include "processor/query/grouping.h"

namespace tavlin::processor {

Result<Table> group_table(const Table& table, const std::vector<std::string>& group_by,
                          std::span<const JsonValue> specs, const GroupingPlan& plan) {
  auto key_cols = resolve_columns(table, group_by, "Group column not found: ");
  TAVLIN_RETURN_IF_ERROR(key_cols);

  std::vector<std::string> names = group_by;
  for (const JsonValue& spec : specs) names.push_back(result_col_alias(spec));
  if (table.row_count() == 0) return Table(std::move(names), 0);

  auto resolved = resolve_specs(table.columns, specs);
  TAVLIN_RETURN_IF_ERROR(resolved);
  if (auto f = check_row_limit(table)) return *f;

  // One pass over row slices on several threads finds each row's group and
  // reads the values the aggregates need; then the groups, split in parts,
  // are fed on several threads, each group's rows in table order.
  KeyTuples keys(table, key_cols.value(), table.row_count());
  CountedVector<uint32_t> first_row;
  RowKeys groups{key_cols.value(), [&](uint32_t r) {
                   bool is_new = false;
                   uint32_t g = keys.intern(r, is_new);
                   if (is_new) first_row.push_back(r);
                   return g;
                 }, {}};
  SourceValues values(table, resolved.value());
  std::vector<RowKeys> text_keys = values.text_keys();
  std::vector<RowKeys*> sets = {&groups};
  for (RowKeys& k : text_keys) sets.push_back(&k);
  read_rows(table, sets, plan.slice_rows, [&](size_t begin, size_t end) { values.read_numbers(begin, end); });
  values.take_text_ids(text_keys);

  const RowIds& row_group = groups.ids;
  const GroupParts parts = split_groups(row_group, first_row.size(), plan);
  std::vector<std::unique_ptr<SlotAggregates>> aggs(parts.count);
  for (auto& a : aggs) a = std::make_unique<SlotAggregates>(table, resolved.value(), &values);
  for_rows_by_part(row_group, parts, plan.slice_rows, [&](size_t q, uint32_t r) { aggs[q]->add(parts.local[row_group[r]], r); });
  if (auto f = check_result_size(first_row.size(), names.size())) return *f;

  // Key columns take the cells of each group's first row, value columns the
  // results; one column per task.
  const size_t groups_n = first_row.size();
  const size_t nkeys = key_cols.value().size();
  Table out(std::move(names), groups_n);
  std::vector<Column> cols(out.col_count());
  parallel_for(cols.size(), [&](size_t c) {
    ResultColumn b(groups_n);
    if (c < nkeys) {
      const Column& src = table.column(key_cols.value()[c]);
      for (uint32_t r : first_row) b.push(src[r]);
    } else {
      for (uint32_t g = 0; g < groups_n; ++g) b.push(aggs[parts.part[g]]->result(parts.local[g], c - nkeys));
    }
    cols[c] = b.finish();
  });
  for (size_t c = 0; c < cols.size(); ++c) out.put_column(c, std::move(cols[c]));
  return out;
}

}  // namespace tavlin::processor
