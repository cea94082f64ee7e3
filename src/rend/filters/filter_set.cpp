#include "filters/filter_set.h"

#include <optional>
#include <string>

#include "filters/apply.h"
#include "filters/filter_value.h"
#include "filters/sort.h"

namespace tavlin::processor {

namespace {

std::string member_text(const JsonValue& entry, const char* key, const char* fallback) {
  if (!entry.is_object()) return fallback;
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

}  // namespace

void apply_filters_to_table(Table& table, const JsonValue& entries) {
  if (!entries.is_array()) return;
  for (const JsonValue& entry : entries) {
    const std::string column = member_text(entry, "column", "");
    const std::string name = member_text(entry, "name", "");
    const std::string value = member_text(entry, "value", "");
    const std::string sort = member_text(entry, "sort", "None");

    if (sort != "None") table = filters::sort_column(std::move(table), column, sort == "ASC");
    if (name == "None") continue;
    std::optional<std::vector<filters::ReplacePair>> pairs;
    if (name == "replace") pairs = filters::parse_replace_pairs(value);
    table = filters::apply_filter(std::move(table), name, column, filters::split_trimmed(value, ','),
                                  pairs, std::nullopt, "", "");
  }
}

}  // namespace tavlin::processor
