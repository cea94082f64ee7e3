// The query builder of the Group tab: conditions on rows, grouping or
// pivoting, conditions on groups, ordering and totals, over the base table.
#include <span>

#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "processor/query/conditions.h"
#include "processor/query/group_table.h"
#include "processor/query/having.h"
#include "processor/query/order.h"
#include "processor/query/pivot_table.h"
#include "processor/query/totals.h"

namespace tavlin::processor {
namespace {

// The elements of an array member; any other value gives no elements.
std::span<const JsonValue> entries(const JsonValue& request, std::string_view key) {
  const JsonValue& v = member(request, key);
  if (!v.is_array()) return {};
  const auto& items = v.get_ref<const JsonValue::array_t&>();
  return {items.data(), items.size()};
}

bool is_true(const JsonValue& v) { return v.is_boolean() && v.get<bool>(); }

}  // namespace

JsonValue handle_apply_sql_builder(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const std::vector<std::string> group_by = string_elements(member(request, "group_by"));
  const std::vector<std::string> pivot_columns = string_elements(member(request, "pivot_columns"));
  const auto specs = entries(request, "result_cols");
  const auto conditions = entries(request, "conditions");
  const auto having = entries(request, "having");
  const auto order_by = entries(request, "order_by");
  const auto pivot_sorts = entries(request, "pivot_sorts");
  const bool total_column = is_true(member(request, "total_column"));
  const bool total_row = is_true(member(request, "total_row"));
  const size_t k = group_by.size();
  const bool pivoting = !pivot_columns.empty();

  // The query starts from every row and column of the base table. Grouping
  // reads its source without changing it, so only the rows that pass the
  // conditions are copied, or all of them when the result is the rows.
  Table work;
  const Table* source = &*df.base;
  if (!conditions.empty()) {
    auto filtered = filter_table(*df.base, conditions);
    if (!filtered) return err500(filtered.error().message());
    work = std::move(filtered.value());
    source = &work;
  }
  // Without grouping or pivoting, conditions on groups are conditions on rows.
  std::span<const JsonValue> having_left = having;
  if (k != 0) {
    auto grouped = pivoting ? pivot_table(*source, group_by, pivot_columns, pivot_sorts, specs)
                            : group_table(*source, group_by, specs);
    if (!grouped) return err500(grouped.error().message());
    work = std::move(grouped.value());
  } else if (conditions.empty()) {
    if (!having.empty() && !pivoting) {
      auto filtered = filter_table(*df.base, having);
      if (!filtered) return err500("Having failed: " + filtered.error().message());
      work = std::move(filtered.value());
      having_left = {};
    } else if (having.empty() && order_by.empty()) {
      // The result is base itself: shared, not copied.
      JsonValue reply = ok_reply();
      add_stats_and_preview(reply, *df.base);
      df.grouped = df.base;
      df.view = df.grouped;
      return reply;
    } else {
      work = df.base->clone();
    }
  }

  if (auto r = apply_sql_having(work, having_left, specs, pivoting, k); !r)
    return err500("Having failed: " + r.error().message());
  if (auto r = apply_sql_order(work, order_by); !r) return err500(r.error().message());
  if (k != 0) {
    if (total_column) add_total_column(work, k, specs);
    if (total_row) add_total_row(work, k, specs, total_column);
  }

  JsonValue reply = ok_reply();
  add_stats_and_preview(reply, work);
  df.grouped = std::move(work);
  df.view = df.grouped;
  return reply;
}

}  // namespace tavlin::processor
