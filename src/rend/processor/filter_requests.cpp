// The filter-set request (filters replayed on the selected base columns) and
// the request that adds one column to base: a constant, columns joined or
// calculated, or a filter's true/false texts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "base/text.h"
#include "filters/apply.h"
#include "filters/computed_columns.h"
#include "filters/filter_set.h"
#include "filters/filter_value.h"
#include "filters/math_filter.h"
#include "math_eval/parser.h"
#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "table/col_type.h"

namespace tavlin::processor {

namespace {

// The engine passes a filter whose value cannot apply as an unchanged table,
// which the user cannot tell from a filter that kept every row: say which
// entry cannot apply instead. A missing column or an unknown name stays the
// engine's own (nothing to tell from the value). The same test guards a new
// column built from a condition, which would otherwise not be made at all.
std::optional<std::string> unusable_entry(const Table& table, const std::string& name, const std::string& column,
                                          const std::string& value) {
  const std::optional<size_t> col = table.col_idx(column);
  if (!col) return std::nullopt;
  const std::string quoted = "\"" + value + "\"";
  if (filters::is_comparison(name)) {
    const std::vector<std::string> terms = filters::split_trimmed(value, ',');
    const std::string_view ref = text::trim(terms.front());
    if (!num::is_numeric_text(ref) && !table::is_date_text(ref))
      return "Filter \"" + name + "\" on " + column + " needs a number or a date, not " + quoted;
  } else if (name == "replace") {
    if (filters::parse_replace_pairs(value).empty())
      return "Filter \"replace\" on " + column + " needs old : new pairs, not " + quoted;
  } else if (name == "math") {
    if (table::infer_col_type(table, *col) == ColType::Date)
      return "Filter \"math\" cannot apply to the date column " + column;
    // Only an expression that does not read is refused: one that reads but
    // fails for some cells (a division by zero) leaves those cells as they are.
    const std::vector<std::string> terms = filters::split_trimmed(value, ',');
    if (!math_eval::Parser::compile(math_eval::normalize_expr(terms.front())))
      return "Filter \"math\" on " + column + " needs an expression it can read, not " + quoted;
  }
  return std::nullopt;
}

std::optional<std::string> unusable_entry(const Table& table, const JsonValue& json) {
  const FilterEntry entry(json);
  return unusable_entry(table, entry.name, entry.column, entry.value);
}

}  // namespace

JsonValue handle_apply_filters(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const JsonValue& entries = member(request, "apply_filter_set");
  if (!entries.is_array()) return err500("apply_filter_set must be an array");

  // Every filter set starts again from base; the state changes only at the end.
  // Without a selection the filters read base and build only their result;
  // a set that changes nothing shares base itself. One entry at a time, so
  // that each is checked against the table the ones before it left.
  std::optional<Table> out;
  if (!df.selected_columns.empty()) {
    out = df.base->select_cols(df.selected_columns);
  }
  for (const JsonValue& entry : entries) {
    const Table& now = out ? *out : *df.base;
    if (auto why = unusable_entry(now, entry)) return err500(*why);
    JsonValue one = JsonValue::array();
    one.push_back(entry);
    if (out)
      apply_filters_to_table(*out, one);
    else
      out = apply_filters_to_table(*df.base, one);
  }
  SharedTable result = out ? SharedTable(std::move(*out)) : df.base;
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
    df.base.change([&](Table& t) { t.add_const_column(*name, *constant); });
  } else {
    if (!has_member(request, "filter_terms")) return err500("filter_terms missing");
    const JsonValue& terms = member(request, "filter_terms");  // not an object: all members absent
    auto text = [&](std::string_view key) { return text_member(terms, key).value_or(""); };
    const std::string from_col = text("from_col");
    if (from_col == "from_columns") {
      const auto sources = string_elements(member(terms, "populate_cols"));
      if (text("from_cols_mode") == "calculate") {
        const auto ops = string_elements(member(terms, "calc_ops"));
        df.base.change([&](Table& t) { filters::add_calculated_column(t, sources, ops, *name); });
      } else {
        const std::string separator = text("col_seperator");
        df.base.change([&](Table& t) { filters::add_concat_column(t, sources, *name, separator); });
      }
    } else {
      const std::string filter_name = text("filter_name");
      const std::string value = text("filter_value");
      // A condition the filter list would refuse makes no column: say why
      // rather than answer with a column list that lacks it.
      if (auto why = unusable_entry(*df.base, filter_name, from_col, value)) return err500(*why);
      std::optional<std::vector<filters::ReplacePair>> pairs;
      if (filter_name == "replace") pairs = filters::parse_replace_pairs(value);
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
