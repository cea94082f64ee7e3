/*
 * Computes aggregate columns over groups of rows, each group known by a slot number. resolve_specs
 * turns the JSON specs into column indexes and aggregates, SlotAggregates::add folds one row into
 * a slot's state, and result turns that state into a cell. SourceValues can read numbers and text
 * ids ahead; they must then be filled for a row before add gets that row. Without it, add reads
 * the cells itself. aggregate_value takes the same path with a single slot.
 */
#include "processor/query/aggregates.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"
#include "base/text.h"
#include "filters/cell_values.h"
#include "processor/query/entry_members.h"
#include "processor/query/grouping.h"
#include "processor/query/value_compare.h"

namespace tavlin::processor {
namespace {

struct AggName {
  std::string_view name;
  Agg agg;
};
constexpr AggName kAggs[] = {
    {"Sum", Agg::Sum},
    {"Count", Agg::Count},
    {"First", Agg::First},
    {"Last", Agg::Last},
    {"Median", Agg::Median},
    {"Average", Agg::Average},
    {"Minimum", Agg::Minimum},
    {"Maximum", Agg::Maximum},
    {"Std Dev", Agg::StdDev},
    {"Concatenate", Agg::Concatenate},
    {"Distinct Count", Agg::DistinctCount},
    {"Concatenate Distinct", Agg::ConcatenateDistinct},
};

// Aggregates that work on filters::cell_number of a cell; a column none of them uses is never
// converted.
bool reads_number(Agg a) {
  return a == Agg::Sum || a == Agg::Average || a == Agg::Median || a == Agg::Minimum || a == Agg::Maximum ||
         a == Agg::StdDev;
}
bool reads_text_id(Agg a) { return a == Agg::DistinctCount || a == Agg::ConcatenateDistinct; }

// Marks a slot of First or Last that has no row yet, so it cannot serve as a row index.
constexpr uint32_t kNoRow = UINT32_MAX;

// Empty texts add no separator: "a", "" and "b" give "a, b".
template <class Text>
void append_joined(Text& out, std::string_view t) {
  if (t.empty()) return;
  if (!out.empty()) out += ", ";
  out += t;
}

// Slots may arrive in any order. Skipped ones are filled with init, which therefore has to mean
// "nothing added yet". The cast comes before the + 1 so that the largest slot number does not wrap
// to 0.
template <class Vec, class T>
void grow_to(Vec& v, uint32_t slot, const T& init) {
  if (slot >= v.size()) v.resize(static_cast<size_t>(slot) + 1, init);
}

}  // namespace

// The match is exact, case included: "Std Dev" is found, "std dev" is not.
std::optional<Agg> parse_agg(std::string_view name) {
  for (const auto& a : kAggs)
    if (a.name == name) return a.agg;
  return std::nullopt;
}

bool is_text_agg(std::string_view name) {
  return name == "First" || name == "Last" || name == "Concatenate" || name == "Concatenate Distinct";
}

// A blank name counts as none, but a usable one is returned untrimmed. Otherwise column "Price"
// with agg "Sum" gives "Price Sum".
std::string result_col_alias(const JsonValue& spec) {
  if (const std::string* name = entry_text(spec, "name"); name && !text::trim(*name).empty()) return *name;
  std::string alias(entry_text_or(spec, "column", ""));
  alias += ' ';
  alias += entry_text_or(spec, "agg", "");
  return alias;
}

// The output keeps the order of the specs, which result later relies on for its index. The first
// bad spec ends the work with its error; of several columns with the same name, the first is
// taken.
Result<std::vector<ResolvedSpec>> resolve_specs(const std::vector<std::string>& columns,
                                                std::span<const JsonValue> specs) {
  std::vector<ResolvedSpec> out;
  out.reserve(specs.size());
  for (const JsonValue& spec : specs) {
    std::string_view column = entry_text_or(spec, "column", "");
    auto it = std::find(columns.begin(), columns.end(), column);
    if (it == columns.end()) return AppError("Result column not found: " + std::string(column));
    std::string_view name = entry_text_or(spec, "agg", "");
    auto agg = parse_agg(name);
    if (!agg) return AppError("Unsupported aggregation: " + std::string(name));
    out.push_back({*agg, static_cast<size_t>(it - columns.begin())});
  }
  return out;
}

// Specs on the same column share one entry and their needs are merged, so Sum and Median of one
// column convert its cells once.
SourceValues::SourceValues(const Table& table, std::span<const ResolvedSpec> specs) : table_(table) {
  for (const ResolvedSpec& s : specs) {
    size_t k = 0;
    while (k < columns.size() && columns[k].col != s.col) ++k;
    if (k == columns.size()) {
      columns.emplace_back();
      columns.back().col = s.col;
    }
    columns[k].need_number |= reads_number(s.agg);
    columns[k].need_text_id |= reads_text_id(s.agg);
  }
  const size_t rows = table.row_count();
  for (Column& c : columns) {
    if (!c.need_number) continue;
    // A coded column has each distinct value read once, unless its
    // dictionary holds more values than the table has rows; other columns
    // get per-row numbers, written by read_numbers on several threads (so
    // not zeroed here first).
    const tavlin::Column& col = table.column(c.col);
    if (!col.coded() || col.dictionary().size() > rows) {
      c.number.resize(rows);
      c.has_number.resize(rows);
      continue;
    }
    c.codes = col.codes();
    std::span<const Cell> dict = col.dictionary();
    c.code_number.assign(dict.size(), 0.0);
    c.code_has_number.assign(dict.size(), 0);
    // Pieces cover separate code ranges: 20000 dictionary values make two, codes 0 to 16383 and
    // 16384 to 19999.
    constexpr size_t kChunk = size_t{1} << 14;
    parallel_for((dict.size() + kChunk - 1) / kChunk, [&](size_t piece) {
      const size_t end = std::min(dict.size(), (piece + 1) * kChunk);
      for (size_t code = piece * kChunk; code < end; ++code) {
        std::optional<double> x = filters::cell_number(dict[code]);
        c.code_has_number[code] = x.has_value();
        c.code_number[code] = x.value_or(0.0);
      }
    });
  }
}

// Writes only the elements from begin up to end - 1, so calls on separate ranges do not overlap.
void SourceValues::read_numbers(size_t begin, size_t end) {
  for (Column& c : columns) {
    if (!c.need_number) continue;
    const tavlin::Column& col = table_.column(c.col);
    if (!c.code_number.empty()) continue;  // read per code
    for (size_t r = begin; r < end; ++r) {
      std::optional<double> x = filters::cell_number(col[r]);
      c.has_number[r] = x.has_value();
      c.number[r] = x.value_or(0.0);
    }
  }
}

// Gives one entry per column that needs text ids, in the order of columns. The functions hold this
// object and a reference to its column entry, so neither may move while the keys are in use.
std::vector<RowKeys> SourceValues::text_keys() {
  std::vector<RowKeys> keys;
  for (Column& c : columns) {
    if (!c.need_text_id) continue;
    keys.push_back({{c.col}, [this, &c, buf = std::string()](uint32_t r) mutable {
                      return c.texts.intern(key_text(table_.at(r, c.col), buf));
                    }, {}});
  }
  return keys;
}

// Expects the vector made by text_keys, same order, with its ids filled in: the k-th entry belongs
// to the k-th column that needs ids. The ids are moved out, and add then looks them up by row.
void SourceValues::take_text_ids(std::vector<RowKeys>& keys) {
  size_t k = 0;
  for (Column& c : columns)
    if (c.need_text_id) c.text_id = std::move(keys[k++].ids);
}

// One source column of the specs, read once per row for all of them.
struct SlotAggregates::Source {
  size_t col;
  const Column* column = nullptr;  // the table's cells of `col`
  bool need_number = false;
  bool need_text_id = false;
  bool need_cell = false;
  const SourceValues::Column* values = nullptr;
  TextIds texts;  // without read-ahead values
  // Per row being added.
  const Cell* cell = nullptr;
  std::optional<double> number;
  uint32_t text_id = 0;

  // An id means something only to the TextIds that issued it, so this follows the same choice as
  // add.
  const TextIds& text_ids() const { return values ? values->texts : texts; }
};

// The per-slot state of one spec; only the vectors its aggregate uses grow.
struct SlotAggregates::State {
  Agg agg;
  // Index into sources_; unlike a pointer it stays right while the constructor still adds sources.
  size_t source;
  // Per slot, and counted: texts and values grow with the rows.
  CountedVector<double> num;                    // Sum, Average: running sum; Minimum, Maximum: current
  CountedVector<uint64_t> count;                // Count: rows; Average: numbers; Min/Max: found; distinct texts
  CountedVector<uint32_t> row;                  // First, Last
  CountedVector<CountedText> text;              // Concatenate, Concatenate Distinct
  CountedVector<CountedVector<double>> values;  // Median, Std Dev
  PairSet seen;                                 // distinct aggregates: (slot, text id)
};

// States follow the order of the specs, while sources are merged by column. Pointers into table
// and values are kept, so both must outlive this object. When given, values must cover the same
// columns and needs, as add does not check that.
SlotAggregates::SlotAggregates(const Table& table, std::vector<ResolvedSpec> specs, const SourceValues* values)
    : table_(table), values_(values) {
  states_.reserve(specs.size());
  for (const ResolvedSpec& s : specs) {
    size_t k = 0;
    while (k < sources_.size() && sources_[k].col != s.col) ++k;
    if (k == sources_.size()) {
      sources_.emplace_back();
      sources_.back().col = s.col;
    }
    sources_[k].need_number |= reads_number(s.agg);
    sources_[k].need_text_id |= reads_text_id(s.agg);
    sources_[k].need_cell |= s.agg == Agg::Concatenate;
    states_.emplace_back();
    states_.back().agg = s.agg;
    states_.back().source = k;
  }
  for (Source& src : sources_) {
    if (values_) {
      for (const SourceValues::Column& c : values_->columns)
        if (c.col == src.col) src.values = &c;
    } else {
      // Without read-ahead values, numbers and text ids are derived from the cell itself.
      src.need_cell |= src.need_number || src.need_text_id;
    }
    src.column = &table_.column(src.col);
  }
}

// Defined here because destroying the sources and states needs their complete types.
SlotAggregates::~SlotAggregates() = default;

// Reads each source once for row r, then feeds all states from it. First, Last and the joined
// texts follow the order of the calls, not the row numbers.
void SlotAggregates::add(uint32_t slot, uint32_t r) {
  std::string buf;
  for (Source& src : sources_) {
    if (src.need_cell) src.cell = &(*src.column)[r];
    if (src.values) {
      if (src.need_number) {
        src.number = src.values->number_at(r);
      }
      if (src.need_text_id) src.text_id = src.values->text_id[r];
    } else {
      if (src.need_number) src.number = filters::cell_number(*src.cell);
      if (src.need_text_id) src.text_id = src.texts.intern(key_text(*src.cell, buf));
    }
  }
  for (State& st : states_) {
    const Source& src = sources_[st.source];
    switch (st.agg) {
      case Agg::Count:
        grow_to(st.count, slot, uint64_t{0});
        ++st.count[slot];
        break;
      case Agg::First:
        grow_to(st.row, slot, kNoRow);
        if (st.row[slot] == kNoRow) st.row[slot] = r;
        break;
      case Agg::Last:
        grow_to(st.row, slot, kNoRow);
        st.row[slot] = r;
        break;
      case Agg::Sum:
      case Agg::Average:
        // Negative zero leaves every number as it is: -0.0 + -0.0 stays -0.0, while 0.0 + -0.0
        // would become 0.0.
        grow_to(st.num, slot, -0.0);  // sums start at negative zero
        grow_to(st.count, slot, uint64_t{0});
        if (src.number) {
          st.num[slot] += *src.number;
          ++st.count[slot];
        }
        break;
      case Agg::Minimum:
      case Agg::Maximum: {
        grow_to(st.num, slot, 0.0);
        grow_to(st.count, slot, uint64_t{0});
        // The count stays 0 until a number is met, and result then returns Cell().
        if (!src.number) break;
        // Minimum over NaN, 3, NaN, 2 keeps NaN, 3, 3, 2 in turn; NaN remains only if nothing else
        // came.
        double x = *src.number;
        double& cur = st.num[slot];
        // Start from the first number; a NaN loses against any other number.
        if (st.count[slot] == 0 || std::isnan(cur)) {
          cur = x;
        } else if (!std::isnan(x) && (st.agg == Agg::Minimum ? x < cur : x > cur)) {
          cur = x;
        }
        // A found mark, not a tally: result only asks whether it is 0.
        st.count[slot] = 1;
        break;
      }
      case Agg::Median:
      case Agg::StdDev:
        grow_to(st.values, slot, CountedVector<double>{});
        if (src.number) st.values[slot].push_back(*src.number);
        break;
      case Agg::Concatenate:
        grow_to(st.text, slot, CountedText{});
        append_joined(st.text[slot], key_text(*src.cell, buf));
        break;
      case Agg::DistinctCount:
      case Agg::ConcatenateDistinct: {
        grow_to(st.count, slot, uint64_t{0});
        if (!st.seen.insert(slot, src.text_id)) break;  // text seen before in this slot
        // An empty text counts as a distinct value too, although append_joined leaves it out of
        // the joined text.
        ++st.count[slot];
        if (st.agg == Agg::ConcatenateDistinct) {
          grow_to(st.text, slot, CountedText{});
          append_joined(st.text[slot], src.text_ids().text(src.text_id));
        }
        break;
      }
    }
  }
}

// A state's vectors reach only as far as the highest slot added to them, so a slot beyond the end
// is read as an empty group: a count of 0, an empty text or no number. The state is left
// unchanged.
Cell SlotAggregates::result(uint32_t slot, size_t s) const {
  const State& st = states_[s];
  auto count = [&]() { return slot < st.count.size() ? st.count[slot] : 0; };
  auto values = [&]() -> std::span<const double> {
    return slot < st.values.size() ? std::span<const double>(st.values[slot]) : std::span<const double>();
  };
  switch (st.agg) {
    case Agg::Count:
    case Agg::DistinctCount:
      return Cell::uint(count());
    case Agg::First:
    case Agg::Last: {
      uint32_t r = slot < st.row.size() ? st.row[slot] : kNoRow;
      if (r == kNoRow) return Cell::string("");
      return (*sources_[st.source].column)[r];
    }
    case Agg::Concatenate:
    case Agg::ConcatenateDistinct:
      return Cell::string(slot < st.text.size() ? std::string_view(st.text[slot]) : std::string_view());
    case Agg::Sum:
      return round4_cell(slot < st.num.size() ? st.num[slot] : -0.0);
    case Agg::Average:
      if (count() == 0) return Cell();
      // A count above 0 proves that num holds the slot too, since add grows both together.
      return round4_cell(st.num[slot] / static_cast<double>(count()));
    case Agg::Minimum:
    case Agg::Maximum:
      return count() == 0 ? Cell() : round4_cell(st.num[slot]);
    case Agg::StdDev: {
      std::span<const double> v = values();
      // The divisor below is size - 1, so a single number has no result. For 2, 4, 6 the mean is
      // 4, the squares add up to 8, and the root of 8 / 2 is 2.
      if (v.size() < 2) return Cell();
      NumberSum sum;
      for (double x : v) sum.add(x);
      double mean = sum.value() / static_cast<double>(v.size());
      NumberSum squares;
      for (double x : v) squares.add((x - mean) * (x - mean));
      return round4_cell(std::sqrt(squares.value() / static_cast<double>(v.size() - 1)));
    }
    case Agg::Median: {
      std::span<const double> v = values();
      if (v.empty()) return Cell();
      // Sorts a copy, because this method is const and the stored values keep their order.
      CountedVector<double> sorted(v.begin(), v.end());
      // NaNs go last; the rest is a strict weak order under <.
      auto nan_start = std::stable_partition(sorted.begin(), sorted.end(), [](double x) { return !std::isnan(x); });
      std::stable_sort(sorted.begin(), nan_start, [](double a, double b) { return a < b; });
      // 4, 1, 3, 2 sorts to 1, 2, 3, 4; mid is 2 and the result (2 + 3) * 0.5 = 2.5. NaNs count
      // towards the size: 1, NaN, NaN gives NaN.
      size_t mid = sorted.size() / 2;
      return round4_cell(sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) * 0.5);
    }
  }
  return Cell();
}

Result<Cell> aggregate_value(const Table& table, std::span<const uint32_t> rows, const JsonValue& spec) {
  auto resolved = resolve_specs(table.columns, std::span<const JsonValue>(&spec, 1));
  TAVLIN_RETURN_IF_ERROR(resolved);
  SlotAggregates aggs(table, std::move(resolved.value()));
  // All rows share slot 0. With no rows nothing grows, and result answers as for an empty group.
  for (uint32_t r : rows) aggs.add(0, r);
  return aggs.result(0, 0);
}

}  // namespace tavlin::processor
