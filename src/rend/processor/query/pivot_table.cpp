#include "processor/query/pivot_table.h"

#include <memory>

#include "base/index_sort.h"
#include "base/parallel.h"
#include "processor/query/aggregates.h"
#include "processor/query/entry_members.h"
#include "processor/query/grouping.h"
#include "processor/query/key_ids.h"
#include "processor/query/sort_keys.h"

namespace tavlin::processor {
namespace {

// Pivot keys by key text: the texts of the pivot cells joined with " | ".
// Rows are first told apart by their tuple of texts; tuples whose joined
// texts coincide then share one key, which keeps the cells of its first row.
class PivotKeys {
 public:
  PivotKeys(const Table& table, std::vector<size_t> cols)
      : table_(table), cols_(cols), tuples_(table, std::move(cols), table.row_count()) {}

  uint32_t intern(uint32_t r) {
    bool is_new = false;
    uint32_t t = tuples_.intern(r, is_new);
    if (!is_new) return key_of_tuple_[t];
    joined_.clear();
    for (size_t i = 0; i < cols_.size(); ++i) {
      if (i > 0) joined_ += " | ";
      joined_ += key_text(table_.at(r, cols_[i]), buf_);
    }
    uint32_t k = texts_.intern(joined_);
    if (k == first_row.size()) first_row.push_back(r);
    key_of_tuple_.push_back(k);
    return k;
  }
  size_t size() const { return first_row.size(); }
  std::string_view text(uint32_t k) const { return texts_.text(k); }

  CountedVector<uint32_t> first_row;  // per key: the row whose cells it keeps

 private:
  const Table& table_;
  std::vector<size_t> cols_;
  KeyTuples tuples_;
  CountedVector<uint32_t> key_of_tuple_;
  TextIds texts_;
  std::string joined_, buf_;
};

// Direction of each pivot column: that of the first sort entry naming it.
std::vector<std::string_view> pivot_directions(const std::vector<std::string>& pivot_columns,
                                               std::span<const JsonValue> sorts) {
  std::vector<std::string_view> dirs;
  for (const std::string& name : pivot_columns) {
    std::string_view dir = "None";
    for (const JsonValue& e : sorts) {
      const std::string* col = entry_text(e, "column");
      if (col && *col == name) {
        dir = entry_text_or(e, "direction", "None");
        break;
      }
    }
    dirs.push_back(dir);
  }
  return dirs;
}

// The sorted order of the keys (first-appearance order when no direction is set).
CountedVector<uint32_t> sorted_keys(const Table& table, const PivotKeys& keys, std::span<const size_t> cols,
                                    const std::vector<std::string_view>& dirs) {
  CountedVector<uint32_t> order(keys.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  bool any = false;
  for (std::string_view d : dirs) any = any || d != "None";
  if (!any) return order;

  std::vector<SortKeys> per_col(cols.size());
  for (size_t p = 0; p < cols.size(); ++p) {
    if (dirs[p] == "None") continue;
    per_col[p].reserve(keys.size());
    const Column& col = table.column(cols[p]);
    for (uint32_t r : keys.first_row) per_col[p].add(col[r]);
  }
  table::stable_sort_indices(order, [&](uint32_t a, uint32_t b) {
    for (size_t p = 0; p < cols.size(); ++p) {
      if (dirs[p] == "None") continue;
      auto prec = per_col[p].precedence(a, b, dirs[p] == "DESC");
      if (prec != SortKeys::Precedence::Tie) return prec == SortKeys::Precedence::Before;
    }
    return false;
  });
  return order;
}

}  // namespace

Result<Table> pivot_table(const Table& table, const std::vector<std::string>& group_by,
                          const std::vector<std::string>& pivot_columns, std::span<const JsonValue> pivot_sorts,
                          std::span<const JsonValue> specs, const GroupingPlan& plan) {
  auto key_cols = resolve_columns(table, group_by, "Group column not found: ");
  TAVLIN_RETURN_IF_ERROR(key_cols);
  auto piv_cols = resolve_columns(table, pivot_columns, "Pivot column not found: ");
  TAVLIN_RETURN_IF_ERROR(piv_cols);

  if (table.row_count() == 0) return Table(group_by, 0);
  auto resolved = resolve_specs(table.columns, specs);
  TAVLIN_RETURN_IF_ERROR(resolved);
  if (auto f = check_row_limit(table)) return *f;

  // One pass over row slices on several threads finds each row's group and
  // pivot key and reads the values the aggregates need; then the groups,
  // split in parts, are fed on several threads, each group's rows in table
  // order to the aggregates of its (group, key) pairs.
  KeyTuples group_keys(table, key_cols.value(), table.row_count());
  CountedVector<uint32_t> first_row;
  RowKeys groups{key_cols.value(), [&](uint32_t r) {
                   bool is_new = false;
                   uint32_t g = group_keys.intern(r, is_new);
                   if (is_new) first_row.push_back(r);
                   return g;
                 }, {}};
  PivotKeys keys(table, piv_cols.value());
  RowKeys pivots{piv_cols.value(), [&](uint32_t r) { return keys.intern(r); }, {}};
  SourceValues values(table, resolved.value());
  std::vector<RowKeys> text_keys = values.text_keys();
  std::vector<RowKeys*> sets = {&groups, &pivots};
  for (RowKeys& k : text_keys) sets.push_back(&k);
  read_rows(table, sets, plan.slice_rows, [&](size_t begin, size_t end) { values.read_numbers(begin, end); });
  values.take_text_ids(text_keys);

  const RowIds& row_group = groups.ids;
  const RowIds& row_key = pivots.ids;
  const GroupParts parts = split_groups(row_group, first_row.size(), plan);
  std::vector<PairIds> pairs(parts.count);  // per part: (local group, key) to slot
  std::vector<std::unique_ptr<SlotAggregates>> aggs(parts.count);
  for (auto& a : aggs) a = std::make_unique<SlotAggregates>(table, resolved.value(), &values);
  for_rows_by_part(row_group, parts, plan.slice_rows, [&](size_t q, uint32_t r) {
    aggs[q]->add(pairs[q].intern(parts.local[row_group[r]], row_key[r]), r);
  });

  const size_t nspec = specs.size();
  uint64_t value_cols = 0, width = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(keys.size()), static_cast<uint64_t>(nspec), &value_cols) ||
      __builtin_add_overflow(value_cols, static_cast<uint64_t>(group_by.size()), &width))
    width = UINT64_MAX;
  if (auto f = check_result_size(first_row.size(), width)) return *f;

  CountedVector<uint32_t> order = sorted_keys(table, keys, piv_cols.value(), pivot_directions(pivot_columns, pivot_sorts));
  std::vector<std::string> aliases;
  for (const JsonValue& spec : specs) aliases.push_back(result_col_alias(spec));
  std::vector<std::string> names = group_by;
  names.reserve(width);
  for (uint32_t k : order) {
    for (size_t s = 0; s < nspec; ++s) {
      std::string name(keys.text(k));
      if (nspec > 1) name += " " + aliases[s];
      names.push_back(std::move(name));
    }
  }

  // A group without rows for a key shows the empty text under text
  // aggregates and 0 under every other.
  std::vector<Cell> empty_value(nspec);
  for (size_t s = 0; s < nspec; ++s)
    empty_value[s] = is_text_agg(entry_text_or(specs[s], "agg", "")) ? Cell::string("") : Cell::uint(0);

  // Key columns take the cells of each group's first row; each task builds
  // the value columns of one pivot key.
  const size_t groups_n = first_row.size();
  const size_t nkeys = key_cols.value().size();
  Table out(std::move(names), groups_n);
  std::vector<Column> cols(out.col_count());
  parallel_for(nkeys + order.size(), [&](size_t task) {
    if (task < nkeys) {
      ResultColumn b(groups_n);
      const Column& src = table.column(key_cols.value()[task]);
      for (uint32_t r : first_row) b.push(src[r]);
      cols[task] = b.finish();
      return;
    }
    const size_t at = task - nkeys;
    const uint32_t k = order[at];
    std::vector<ResultColumn> b;
    b.reserve(nspec);
    for (size_t s = 0; s < nspec; ++s) b.emplace_back(groups_n);
    for (uint32_t g = 0; g < groups_n; ++g) {
      uint32_t slot = pairs[parts.part[g]].find(parts.local[g], k);
      const SlotAggregates& group_aggs = *aggs[parts.part[g]];
      for (size_t s = 0; s < nspec; ++s) b[s].push(slot == UINT32_MAX ? empty_value[s] : group_aggs.result(slot, s));
    }
    for (size_t s = 0; s < nspec; ++s) cols[nkeys + at * nspec + s] = b[s].finish();
  });
  for (size_t c = 0; c < cols.size(); ++c) out.put_column(c, std::move(cols[c]));
  return out;
}

}  // namespace tavlin::processor
