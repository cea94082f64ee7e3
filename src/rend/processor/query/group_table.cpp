#include "processor/query/group_table.h"

#include "processor/query/aggregates.h"
#include "processor/query/grouping.h"

namespace tavlin::processor {

Result<Table> group_table(const Table& table, const std::vector<std::string>& group_by,
                          std::span<const JsonValue> specs) {
  auto key_cols = resolve_columns(table, group_by, "Group column not found: ");
  TAVLIN_RETURN_IF_ERROR(key_cols);

  Table out;
  out.columns = group_by;
  for (const JsonValue& spec : specs) out.columns.push_back(result_col_alias(spec));
  if (table.rows.empty()) return out;

  auto resolved = resolve_specs(table.columns, specs);
  TAVLIN_RETURN_IF_ERROR(resolved);
  if (auto f = check_row_limit(table)) return *f;

  // One pass: each row finds its group by its key texts and feeds the
  // group's aggregates.
  KeyTuples keys(key_cols.value());
  SlotAggregates aggs(table, std::move(resolved.value()));
  std::vector<uint32_t> first_row;
  for (uint32_t r = 0; r < table.rows.size(); ++r) {
    const Row& row = table.rows[r];
    bool is_new = false;
    uint32_t g = keys.intern(row, is_new);
    if (is_new) first_row.push_back(r);
    aggs.add(g, r, row);
  }
  if (auto f = check_result_size(first_row.size(), out.columns.size())) return *f;

  out.rows.reserve(first_row.size());
  for (uint32_t g = 0; g < first_row.size(); ++g) {
    Row row;
    row.reserve(out.columns.size());
    const Row& first = table.rows[first_row[g]];
    for (size_t c : key_cols.value()) row.push_back(c < first.size() ? first[c] : Cell());
    for (size_t s = 0; s < specs.size(); ++s) row.push_back(aggs.result(g, s));
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace tavlin::processor
