// Column information of the base table and of the view, the inferred type of
// every base column, and forcing a column's type.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "processor/envelope.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "table/col_type.h"

namespace tavlin::processor {
namespace {

ColType col_type_of_dtype(std::string_view dtype) {
  if (dtype == "float64") return ColType::Number;
  if (dtype == "datetime64[ns]") return ColType::Date;
  if (dtype == "bool") return ColType::Bool;
  return ColType::Text;
}

JsonValue filter_names(ColType t) {
  JsonValue names = JsonValue::array();
  for (std::string_view n : filter_list(t)) names.push_back(n);
  return names;
}

// The type a column has by its cells; nothing when the table lacks it.
std::optional<ColType> inferred_type(const Table& t, const std::string& name) {
  std::optional<size_t> col = t.col_idx(name);
  if (!col) return std::nullopt;
  return table::infer_col_type(t, *col);
}

// The column info object with `forced`: the given type and filters, the
// counts of the view.
JsonValue info_with_forced(std::string_view dtype, bool forced, const JsonValue& view_info, JsonValue col_filters) {
  JsonValue info = JsonValue::object();
  info["dtype"] = dtype;
  info["forced"] = forced;
  info["unique_count"] = view_info.at("unique_count");
  info["null_count"] = view_info.at("null_count");
  info["col_filters"] = std::move(col_filters);
  return info;
}

JsonValue column_reply(const std::string& name, JsonValue info) {
  JsonValue reply = ok_reply();
  reply["column"] = name;
  reply["info"] = std::move(info);
  return reply;
}

// One column of a table converted on the side; committed only when the
// conversions of every table have succeeded.
struct ConvertedColumn {
  Table* table;
  size_t col;
  Column cells;
};

std::optional<ConvertedColumn> convert_aside(const Table& t, const std::string& name, std::string_view target) {
  std::optional<size_t> col = t.col_idx(name);
  if (!col) return std::nullopt;
  // A one-column table, so that the table's own conversion does the work.
  Table one({name}, t.row_count());
  if (!t.column(*col).empty()) one.put_column(0, t.column(*col));
  one.force_convert_column(name, target);
  ConvertedColumn c{nullptr, *col, Column()};
  if (!one.data.empty()) c.cells = std::move(one.data[0]);
  return c;
}

// Storage for every converted column, so that the commit allocates nothing.
void make_room(std::vector<ConvertedColumn>& converted) {
  for (ConvertedColumn& c : converted) (void)c.table->column(c.col);
}

void commit(std::vector<ConvertedColumn>& converted) noexcept {
  for (ConvertedColumn& c : converted) c.table->column(c.col) = std::move(c.cells);
}

// Converts the column in base, view and the two results when present. Fields
// that hold one table convert it once; a table orig also holds is copied
// first, so orig keeps its cells.
void convert_everywhere(DfState& df, const std::string& name, std::string_view target) {
  std::vector<SharedTable*> fields{&df.base, &df.view};
  if (df.filtered) fields.push_back(&df.filtered);
  if (df.grouped) fields.push_back(&df.grouped);
  struct Holders {
    SharedTable* first;
    std::vector<SharedTable*> others;
    std::optional<ConvertedColumn> converted;
    std::shared_ptr<Table> table;  // the one to convert, until it is put in place
  };
  std::vector<Holders> groups;
  for (SharedTable* f : fields) {
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Holders& h) { return h.first->same_as(*f); });
    if (g != groups.end())
      g->others.push_back(f);
    else
      groups.push_back({f, {}, std::nullopt, nullptr});
  }
  for (Holders& g : groups) g.converted = convert_aside(**g.first, name, target);
  // Copies are made aside and put in the fields only once nothing can fail,
  // so a refused copy leaves every field holding, and sharing, what it held.
  std::vector<ConvertedColumn> converted;
  for (Holders& g : groups) {
    if (!g.converted) continue;
    g.table = g.first->writable(1 + g.others.size());
    g.converted->table = g.table.get();
    converted.push_back(std::move(*g.converted));
  }
  make_room(converted);
  for (Holders& g : groups) {
    if (!g.table) continue;
    g.first->adopt(std::move(g.table));
    for (SharedTable* o : g.others) *o = *g.first;
  }
  commit(converted);
}

// The conversion that restores a column to the type its base cells have.
std::string_view conversion_back_to(std::optional<ColType> base_type) {
  if (base_type == ColType::Date) return "date";
  if (base_type == ColType::Number) return "numeric";
  return "text";
}

std::string_view override_of_target(std::string_view target) {
  if (target == "date") return "datetime64[ns]";
  if (target == "numeric") return "float64";
  return "object";
}

}  // namespace

JsonValue handle_column_info(Processor& p, const JsonValue& request, std::string_view action_key) {
  const DfState& df = *p.df;
  std::optional<std::string> name = text_member(request, action_key);
  if (!name) return err500("column name missing");
  if (action_key == "column_info_orig") return column_reply(*name, df.base->column_info(*name));

  JsonValue view_info = df.view->column_info(*name);
  auto forced = df.type_overrides.find(*name);
  if (forced != df.type_overrides.end()) {
    const std::string& dtype = forced->second;
    return column_reply(*name, info_with_forced(dtype, true, view_info, filter_names(col_type_of_dtype(dtype))));
  }
  // When the view is base itself, its info already holds base's type and filters.
  if (df.view.same_as(df.base))
    return column_reply(*name, info_with_forced(view_info.at("dtype").get<std::string>(), false, view_info,
                                                view_info.at("col_filters")));
  // A column that base lacks has base's answer for a missing column: "object", no filters.
  std::optional<ColType> type = inferred_type(df.base, *name);
  return column_reply(*name, info_with_forced(type ? dtype_text(*type) : "object", false, view_info,
                                              type ? filter_names(*type) : JsonValue::array()));
}

JsonValue handle_get_col_types(Processor& p, const JsonValue&) {
  const Table& base = *p.df->base;
  JsonValue types = JsonValue::object();
  // Names are unique in base, but a repeat must still give one member.
  std::unordered_map<std::string_view, size_t> position;
  auto& members = types.get_ref<JsonValue::object_t&>();
  for (size_t col = 0; col < base.col_count(); ++col) {
    std::string_view dtype = dtype_text(table::infer_col_type(base, col));
    auto [it, inserted] = position.emplace(base.columns[col], members.size());
    if (inserted)
      members.emplace_back(base.columns[col], dtype);
    else
      (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second = dtype;
  }
  JsonValue reply = ok_reply();
  reply["col_types"] = std::move(types);
  return reply;
}

JsonValue handle_convert_col_type(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  std::optional<std::string> name = text_member(request, "convert_col_type");
  if (!name) return err500("convert_col_type must be a string");
  const std::string target = text_member(request, "target_type").value_or("text");

  if (target == "original") {
    convert_everywhere(df, *name, conversion_back_to(inferred_type(df.base, *name)));
    df.type_overrides.erase(*name);
    JsonValue view_info = df.view->column_info(*name);
    return column_reply(*name, info_with_forced(view_info.at("dtype").get<std::string>(), false, view_info,
                                                view_info.at("col_filters")));
  }

  const std::string_view dtype = override_of_target(target);
  // The override's map node is made before any cell changes, so storing it cannot fail.
  std::map<std::string, std::string> made;
  made.emplace(*name, dtype);
  auto node = made.extract(made.begin());
  convert_everywhere(df, *name, target);
  df.type_overrides.erase(*name);
  df.type_overrides.insert(std::move(node));
  return column_reply(*name, info_with_forced(dtype, true, df.view->column_info(*name),
                                              filter_names(col_type_of_dtype(dtype))));
}

}  // namespace tavlin::processor
