/*
 * Replays a list of sort and filter entries on a table, feeding the result of one step into the
 * next. FilterEntry turns a JSON element into plain strings, with fallbacks for what is absent,
 * and the loops pass those strings on to the sort and the filters. One overload replaces the
 * caller's table, the other leaves its source alone and collects the result separately.
 */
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

FilterEntry::FilterEntry(const JsonValue& entry)
    : column(member_text(entry, "column", "")),
      name(member_text(entry, "name", "")),
      value(member_text(entry, "value", "")),
      sort(member_text(entry, "sort", "None")) {}

std::optional<std::vector<filters::ReplacePair>> FilterEntry::pairs() const {
  if (name == "replace") return filters::parse_replace_pairs(value);
  return std::nullopt;
}

void apply_filters_to_table(Table& table, const JsonValue& entries) {
  if (!entries.is_array()) return;
  for (const JsonValue& entry : entries) {
    const FilterEntry e(entry);
    // The sort must come before the entry's own filter: "delete duplicates" keeps the first row of
    // each group, so the order decides which copy survives.
    if (e.sort != "None") table = filters::sort_column(std::move(table), e.column, e.sort == "ASC");
    if (e.name == "None") continue;
    table = filters::apply_filter(std::move(table), e.name, e.column, filters::split_trimmed(e.value, ','),
                                  e.pairs(), std::nullopt, "", "");
  }
}

std::optional<Table> apply_filters_to_table(const Table& source, const JsonValue& entries) {
  std::optional<Table> out;
  if (!entries.is_array()) return out;
  for (const JsonValue& entry : entries) {
    const FilterEntry e(entry);
    if (e.sort != "None") {
      // Once a result exists it is moved into the next step, so the source is read only until
      // then.
      out = out ? filters::sort_column(std::move(*out), e.column, e.sort == "ASC")
                : filters::sort_column(source, e.column, e.sort == "ASC");
    }
    if (e.name == "None") continue;
    const auto terms = filters::split_trimmed(e.value, ',');
    if (out) {
      out = filters::apply_filter(std::move(*out), e.name, e.column, terms, e.pairs(), std::nullopt, "", "");
    } else {
      out = filters::apply_filter(source, e.name, e.column, terms, e.pairs(), std::nullopt, "", "");
    }
  }
  return out;
}

}  // namespace tavlin::processor
