#pragma once
// The twelve aggregates of the query builder and the display name of a result
// column. Aggregates run as per-slot states fed row by row in table order (a
// slot is a group, or a group and pivot key pair), so one pass over the rows
// computes every value; each source cell is read and its number parsed once
// however many aggregates use it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "processor/query/key_ids.h"
#include "table/table.h"

namespace tavlin::processor {

enum class Agg {
  Sum, Count, First, Last, Median, Average, Minimum, Maximum, StdDev,
  Concatenate, DistinctCount, ConcatenateDistinct
};

// The aggregate named exactly so, if any.
std::optional<Agg> parse_agg(std::string_view name);
// "First", "Last", "Concatenate" and "Concatenate Distinct": their results are texts.
bool is_text_agg(std::string_view name);

// The spec's trimmed-non-empty `name` as given, else "<column> <agg>".
std::string result_col_alias(const JsonValue& spec);

// A result column spec checked against the source columns.
struct ResolvedSpec {
  Agg agg;
  size_t col;
};
// Checks the specs in order: for each, its column, then its aggregate. The first
// failure is "Result column not found: <column>" or "Unsupported aggregation: <agg>".
Result<std::vector<ResolvedSpec>> resolve_specs(const std::vector<std::string>& columns,
                                                std::span<const JsonValue> specs);

class SlotAggregates {
 public:
  SlotAggregates(const Table& table, std::vector<ResolvedSpec> specs);
  ~SlotAggregates();
  SlotAggregates(const SlotAggregates&) = delete;
  SlotAggregates& operator=(const SlotAggregates&) = delete;

  // Feeds row `r` of the table (passed as `row`) to every aggregate of `slot`.
  // Slots count from 0; a new slot is the next unused number.
  void add(uint32_t slot, uint32_t r, const Row& row);
  // The value of spec `s` over the rows fed to `slot`.
  Cell result(uint32_t slot, size_t s) const;

 private:
  struct Source;
  struct State;
  const Table& table_;
  std::vector<Source> sources_;
  std::vector<State> states_;
};

// The aggregate of one spec over the given rows of the table, in table order.
Result<Cell> aggregate_value(const Table& table, std::span<const uint32_t> rows, const JsonValue& spec);

}  // namespace tavlin::processor
