#pragma once
// The twelve aggregates of the query builder and the display name of a result
// column. Aggregates run as per-slot states fed row by row in table order (a
// slot is a group, or a group and pivot key pair), so one pass over the rows
// computes every value; each source cell is read and its number parsed once
// however many aggregates use it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "processor/query/grouping.h"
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

// The numbers and text ids of the specs' source columns, one entry per row,
// read ahead (on several threads) for aggregates fed from several threads.
struct SourceValues {
  struct Column {
    size_t col = 0;
    bool need_number = false;
    bool need_text_id = false;
    // Per row, where has_number; left unset (filled by read_numbers) and not
    // held at all when the numbers come per code.
    std::vector<double, UnsetAllocator<double>> number;
    std::vector<uint8_t, UnsetAllocator<uint8_t>> has_number;
    RowIds text_id;                   // per row: ids of `texts` (first-appearance order)
    TextIds texts;
    // Per dictionary code of a coded column, its number read once (empty: cells are read).
    CountedVector<double> code_number;
    CountedVector<uint8_t> code_has_number;
    std::span<const uint32_t> codes;  // the column's codes, when read per code

    // The number of row r, if its cell reads as one.
    std::optional<double> number_at(size_t r) const {
      if (!code_number.empty()) {
        const uint32_t code = r < codes.size() ? codes[r] : 0;  // code 0: null
        if (!code_has_number[code]) return std::nullopt;
        return code_number[code];
      }
      if (!has_number[r]) return std::nullopt;
      return number[r];
    }
  };
  std::vector<Column> columns;  // one per distinct source column

  // The columns the specs read, with what they need; the vectors sized for
  // the table's rows.
  SourceValues(const Table& table, std::span<const ResolvedSpec> specs);
  // Reads the numbers of rows [begin, end) (thread-safe for distinct rows).
  void read_numbers(size_t begin, size_t end);
  // One key set per column that needs text ids, for read_rows; then
  // take_text_ids keeps their ids.
  std::vector<RowKeys> text_keys();
  void take_text_ids(std::vector<RowKeys>& keys);

 private:
  const Table& table_;
};

class SlotAggregates {
 public:
  // With `values`, numbers and text ids come from there and rows are read only
  // for the aggregates that need their cells.
  SlotAggregates(const Table& table, std::vector<ResolvedSpec> specs, const SourceValues* values = nullptr);
  ~SlotAggregates();
  SlotAggregates(const SlotAggregates&) = delete;
  SlotAggregates& operator=(const SlotAggregates&) = delete;

  // Feeds row `r` of the table to every aggregate of `slot`. Slots count from
  // 0; a new slot is the next unused number.
  void add(uint32_t slot, uint32_t r);
  // The value of spec `s` over the rows fed to `slot`.
  Cell result(uint32_t slot, size_t s) const;

 private:
  struct Source;
  struct State;
  const Table& table_;
  const SourceValues* values_;
  std::vector<Source> sources_;
  std::vector<State> states_;
};

// The aggregate of one spec over the given rows of the table, in table order.
Result<Cell> aggregate_value(const Table& table, std::span<const uint32_t> rows, const JsonValue& spec);

}  // namespace tavlin::processor
