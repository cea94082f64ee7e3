/*
 * Decides which rows of a table satisfy the JSON condition entries, either shrinking the table in
 * place or building a filtered copy. Both ways first resolve the entries' columns and parse their
 * conditions, so a missing column fails before a row is tested. The row tests then fill a byte
 * mask, from which the table keeps its rows. Threads share the parsed conditions read-only, while
 * remembered outcomes belong to one tester.
 */
#include "processor/query/conditions.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/number_text.h"
#include "base/parallel.h"
#include "base/text.h"
#include "filters/unicode_case.h"
#include "processor/query/entry_members.h"
#include "processor/query/value_compare.h"

namespace tavlin::processor {
namespace {

std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

}  // namespace

// The operator must match exactly, so "in" is not "IN"; an absent one reads as "=", and an
// unlisted one leaves Unknown, which matches no cell.
PreparedCondition::PreparedCondition(const JsonValue& entry) {
  static constexpr struct {
    std::string_view text;
    Op op;
  } kOps[] = {{"=", Op::Eq},         {"!=", Op::Ne},           {">", Op::Gt},          {"<", Op::Lt},
              {">=", Op::Ge},        {"<=", Op::Le},           {"IN", Op::In},         {"NOT IN", Op::NotIn},
              {"LIKE", Op::Like},    {"NOT LIKE", Op::NotLike}, {"IS EMPTY", Op::IsEmpty},
              {"IS NOT EMPTY", Op::IsNotEmpty}};
  std::string_view op = entry_text_or(entry, "op", "=");
  for (const auto& o : kOps)
    if (o.text == op) op_ = o.op;
  join_or_ = entry_text_or(entry, "join", "") == "OR";
  value_ = std::string(text::trim(entry_text_or(entry, "value", "")));
  value_num_ = num::parse_numeric(value_);
  if (op_ == Op::Like || op_ == Op::NotLike) value_lower_ = filters::to_lower(value_);
  if (op_ == Op::In || op_ == Op::NotIn) {
    // For 'a', "b",,3 the items are a, b and 3: blanks are stripped first, then single quotes,
    // then double, and empty parts are dropped. An empty value leaves no items, so IN matches no
    // cell and NOT IN every cell.
    std::string_view rest = value_;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view part = rest.substr(0, comma);
      part = trim_char(trim_char(text::trim(part), '\''), '"');
      if (!part.empty()) items_.push_back({std::string(part), num::parse_numeric(part)});
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
}

bool PreparedCondition::matches(const Cell& cell) const {
  std::string buf;
  auto cell_text = [&]() { return table::cell_text_view(cell, buf); };
  auto cmp = [&]() { return compare_values(cell, value_, value_num_); };
  auto in_list = [&]() {
    std::string_view t = cell_text();
    for (const Item& it : items_)
      if (t == it.text || compare_values(cell, it.text, it.number) == Ordering::Equal) return true;
    return false;
  };
  switch (op_) {
    case Op::Eq: return cmp() == Ordering::Equal || cell_text() == value_;
    // The exact negation of Eq: both the comparison and the text must differ.
    case Op::Ne: return cmp() != Ordering::Equal && cell_text() != value_;
    case Op::Gt: return cmp() == Ordering::Greater;
    case Op::Lt: return cmp() == Ordering::Less;
    // Ge and Le go by the ordering alone; the equal text that Eq also accepts does not count here.
    case Op::Ge: {
      Ordering o = cmp();
      return o == Ordering::Greater || o == Ordering::Equal;
    }
    case Op::Le: {
      Ordering o = cmp();
      return o == Ordering::Less || o == Ordering::Equal;
    }
    case Op::In: return in_list();
    case Op::NotIn: return !in_list();
    // A substring search ignoring case, in which % and _ are ordinary characters. An empty value
    // is found in every text, so LIKE then matches every cell and NOT LIKE none.
    case Op::Like: return filters::to_lower(cell_text()).find(value_lower_) != std::string::npos;
    case Op::NotLike: return filters::to_lower(cell_text()).find(value_lower_) == std::string::npos;
    case Op::IsEmpty: return text::trim(cell_text()).empty();
    case Op::IsNotEmpty: return !cell.is_null() && !text::trim(cell_text()).empty();
    case Op::Unknown: return false;
  }
  return false;
}

bool condition_matches(const Cell& cell, const JsonValue& entry) { return PreparedCondition(entry).matches(cell); }

namespace {

// Parallel vectors: conds[i] tests the cells of column cols[i].
struct Prepared {
  std::vector<size_t> cols;
  std::vector<PreparedCondition> conds;
};

// Tests the rows of a table against the prepared entries. For an entry on a
// coded column whose dictionary is not much larger than the rows tested, the
// outcome of each code is remembered, so a value is tested once.
class RowTest {
 public:
  // `rows` is how many rows this tester will see, not the table's size, so a small slice does not
  // fill an outcome array far larger than its work. The conditions are held by reference, so `p`
  // must outlive the tester.
  RowTest(const Prepared& p, const Table& table, size_t rows) : conds_(p.conds), entries_(p.cols.size()) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      e.col = &table.column(p.cols[i]);
      if (e.col->coded() && e.col->dictionary().size() <= 4 * rows + 64) {
        e.codes = e.col->codes();
        e.dict = e.col->dictionary();
        e.outcome.assign(e.dict.size(), 0);
      }
    }
  }

  // Needs at least one entry, because the fold tests entry 0 unconditionally. It writes the
  // remembered outcomes, so threads must not share a tester.
  bool keep(size_t r) {
    return fold_conditions(conds_, [&](size_t i) {
      Entry& e = entries_[i];
      if (e.outcome.empty()) return conds_[i].matches((*e.col)[r]);
      const uint32_t code = r < e.codes.size() ? e.codes[r] : 0;  // code 0: null
      uint8_t& o = e.outcome[code];
      if (o == 0) o = conds_[i].matches(e.dict[code]) ? 2 : 1;
      return o == 2;
    });
  }

 private:
  struct Entry {
    const Column* col = nullptr;
    std::span<const uint32_t> codes;
    std::span<const Cell> dict;
    CountedVector<uint8_t> outcome;  // per code: 0 untested, 1 fails, 2 matches; empty: cells are tested
  };
  const std::vector<PreparedCondition>& conds_;
  std::vector<Entry> entries_;
};

Result<Prepared> prepare(const Table& table, std::span<const JsonValue> entries) {
  Prepared p;
  p.cols.reserve(entries.size());
  p.conds.reserve(entries.size());
  for (const JsonValue& e : entries) {
    std::string_view name = entry_text_or(e, "column", "");
    auto col = table.col_idx(name);
    if (!col) return AppError("Condition column not found: " + std::string(name));
    p.cols.push_back(*col);
    p.conds.emplace_back(e);
  }
  return p;
}

}  // namespace

Status apply_sql_conditions(Table& table, std::span<const JsonValue> entries) {
  if (entries.empty()) return ok_status();
  auto p = prepare(table, entries);
  TAVLIN_RETURN_IF_ERROR(p);
  RowTest test(p.value(), table, table.row_count());
  // All rows are tested before the table is replaced, so the column pointers and spans inside
  // `test` stay valid while they are used.
  retain_rows(table, [&](size_t r) { return test.keep(r); });
  return ok_status();
}

Result<Table> filter_table(const Table& table, std::span<const JsonValue> entries, size_t slice_rows) {
  auto p = prepare(table, entries);
  TAVLIN_RETURN_IF_ERROR(p);
  const size_t n = table.row_count();
  if (entries.empty()) return table.clone();
  if (n == 0) return Table(table.columns, 0);
  slice_rows = std::max<size_t>(1, slice_rows);
  // Rounds up: 10 rows in slices of 4 give 9 / 4 + 1 = 3 slices, [0, 4), [4, 8) and [8, 10). Zero
  // rows must have returned earlier, as n - 1 would wrap around.
  const size_t slices = (n - 1) / slice_rows + 1;
  auto bounds = [&](size_t s) { return std::pair(s * slice_rows, std::min(n, (s + 1) * slice_rows)); };

  // Test every row, then copy the kept ones (codes only for coded columns).
  CountedVector<uint8_t> keep(n);
  std::vector<size_t> kept(slices, 0);
  parallel_for(slices, [&](size_t s) {
    auto [begin, end] = bounds(s);
    RowTest test(p.value(), table, end - begin);
    size_t count = 0;
    // Sets the mask byte and counts it in one step. Slices write disjoint ranges of `keep` and
    // their own `kept` entry, so no lock is needed.
    for (size_t r = begin; r < end; ++r) count += keep[r] = test.keep(r) ? 1 : 0;
    kept[s] = count;
  });
  size_t total = 0;
  for (size_t k : kept) total += k;
  return table.keep(keep, total);
}

}  // namespace tavlin::processor
