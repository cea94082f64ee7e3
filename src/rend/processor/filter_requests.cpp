// The filter-set request (filters replayed on the selected base columns) and
// the request that adds one column to base: a constant, columns joined or
// calculated, or a filter's true/false texts.
#include <optional>
#include <string>
#include <utility>

#include "filters/apply.h"
#include "filters/computed_columns.h"
#include "filters/filter_set.h"
#include "filters/filter_value.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"

namespace tavlin::processor {

JsonValue handle_apply_filters(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const JsonValue& entries = member(request, "apply_filter_set");
  if (!entries.is_array()) return err500("apply_filter_set must be an array");

  // Every filter set starts again from base; the state changes only at the end.
  // Without a selection the filters read base and build only their result;
  // a set that changes nothing shares base itself.
  SharedTable result;
  if (df.selected_columns.empty()) {
    std::optional<Table> filtered = apply_filters_to_table(*df.base, entries);
    result = filtered ? SharedTable(std::move(*filtered)) : df.base;
  } else {
    check_copy(*df.base, df.selected_columns.size());
    Table selected = df.base->select_cols(df.selected_columns);
    apply_filters_to_table(selected, entries);
    result = std::move(selected);
  }
  JsonValue reply = ok_reply();
  add_stats_and_preview(reply, *result);
  df.filtered = std::move(result);
  df.view = df.filtered;
  return reply;
}

JsonValue handle_add_new_column(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const std::optional<std::string> name = text_member(request, "adding_new_column_one");
  if (!name) return err500("adding_new_column_one must be a string");

  const std::optional<std::string> constant = text_member(request, "new_column_value");
  if (constant && !constant->empty() && *constant != "None") {
    // Room for a new cell first, so that adding the column cannot fail half-way.
    Table& base = df.base.edit();
    if (!base.col_idx(*name))
      for (Row& r : base.rows) r.reserve(base.columns.size() + 1);
    base.add_const_column(*name, *constant);
  } else {
    if (!has_member(request, "filter_terms")) return err500("filter_terms missing");
    const JsonValue& terms = member(request, "filter_terms");  // not an object: all members absent
    auto text = [&](std::string_view key) { return text_member(terms, key).value_or(""); };
    const std::string from_col = text("from_col");
    if (from_col == "from_columns") {
      const auto sources = string_elements(member(terms, "populate_cols"));
      if (text("from_cols_mode") == "calculate")
        filters::add_calculated_column(df.base.edit(), sources, string_elements(member(terms, "calc_ops")), *name);
      else
        filters::add_concat_column(df.base.edit(), sources, *name, text("col_seperator"));
    } else {
      const std::string filter_name = text("filter_name");
      const std::string value = text("filter_value");
      std::optional<std::vector<filters::ReplacePair>> pairs;
      if (filter_name == "replace") pairs = filters::parse_replace_pairs(value);
      check_copy(*df.base, df.base->col_count() + 1);
      df.base = filters::apply_filter(*df.base, filter_name, from_col, filters::split_trimmed(value, ','), pairs,
                                      *name, text("true_value"), text("false_value"));
    }
  }
  JsonValue reply = ok_reply();
  reply["all_cols"] = df.base->columns;
  reply["new_col"] = *name;
  return reply;
}

}  // namespace tavlin::processor
