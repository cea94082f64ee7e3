/*
 * Numbers the distinct key tuples of a table's rows and spreads the resulting groups over parts
 * that can be fed in parallel. Rows first get ids local to their slice, which a sequential step
 * maps to global ids; groups are then assigned to parts, and each part receives its rows in table
 * order. Row numbers and ids are 32-bit, so the row limit must be checked before any of this runs.
 */
#include "processor/query/grouping.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/parallel.h"

namespace tavlin::processor {

namespace {

// A code cache costs a word per dictionary value: worth it while the
// dictionary is not much larger than the rows read (a filtered table may
// share the dictionary of a far larger one).
bool caches_codes(const Column& col, size_t rows) {
  // For 100 rows the limit is 4 * 100 + 64 = 464 values; the constant lets even tiny slices cache
  // a small dictionary.
  return col.coded() && col.dictionary().size() <= 4 * rows + 64;
}

}  // namespace

// Each column after the first needs one pair table, so three columns use two; the empty case is
// split off because size() - 1 would wrap around.
KeyTuples::KeyTuples(const Table& table, std::vector<size_t> cols, size_t rows)
    : keys_(cols.size()), pairs_(cols.empty() ? 0 : cols.size() - 1) {
  for (size_t c = 0; c < cols.size(); ++c) {
    Key& k = keys_[c];
    k.col = &table.column(cols[c]);
    if (caches_codes(*k.col, rows)) {
      k.codes = k.col->codes();
      k.dict = k.col->dictionary();
      k.code_text.assign(k.dict.size(), UINT32_MAX);
    }
  }
}

uint32_t KeyTuples::Key::text_id(size_t r, std::string& buf) {
  if (code_text.empty()) return texts.intern(key_text((*col)[r], buf));
  const uint32_t code = r < codes.size() ? codes[r] : 0;  // code 0: null
  uint32_t& t = code_text[code];
  // Interning goes by key text, not by code, so two codes with the same key text share one id.
  if (t == UINT32_MAX) t = texts.intern(key_text(dict[code], buf));
  return t;
}

// Folds the columns' text ids pairwise into one id. Rows (a,x), (a,y), (b,x), (a,x) become pairs
// (0,0), (0,1), (1,0), (0,0) and so ids 0, 1, 2, 0. With no key columns every row gets id 0, a
// single group.
uint32_t KeyTuples::intern(size_t r, bool& is_new) {
  uint32_t id = 0;
  for (size_t c = 0; c < keys_.size(); ++c) {
    uint32_t t = keys_[c].text_id(r, buf_);
    id = c == 0 ? t : pairs_[c - 1].intern(id, t);
  }
  // Ids are handed out without gaps, so only a tuple seen for the first time can equal the count
  // so far.
  is_new = id == count_;
  if (is_new) ++count_;
  return id;
}

void read_rows(const Table& table, std::span<RowKeys* const> keys, size_t slice_rows,
               const std::function<void(size_t begin, size_t end)>& each_slice) {
  const size_t n = table.row_count();
  for (RowKeys* k : keys) k->ids.resize(n);  // every row is written below
  if (n == 0) return;
  slice_rows = std::max<size_t>(1, slice_rows);
  const size_t slices = (n - 1) / slice_rows + 1;
  auto bounds = [&](size_t s) { return std::pair(s * slice_rows, std::min(n, (s + 1) * slice_rows)); };

  // Slice-local ids, and per key set and slice the first row of each local tuple.
  std::vector<std::vector<CountedVector<uint32_t>>> firsts(keys.size(), std::vector<CountedVector<uint32_t>>(slices));
  parallel_for(slices, [&](size_t s) {
    auto [begin, end] = bounds(s);
    for (size_t k = 0; k < keys.size(); ++k) {
      KeyTuples local(table, keys[k]->cols, end - begin);
      RowIds& ids = keys[k]->ids;
      CountedVector<uint32_t>& first = firsts[k][s];
      for (size_t r = begin; r < end; ++r) {
        bool is_new = false;
        ids[r] = local.intern(r, is_new);
        // Local ids are dense, so the position in `first` is the local id itself.
        if (is_new) first.push_back(static_cast<uint32_t>(r));
      }
    }
    // Runs on the worker threads, possibly for several slices at once, so the callback may write
    // only data of its own rows.
    if (each_slice) each_slice(begin, end);
  });

  // Local ids become global ids in table order of first rows.
  for (size_t k = 0; k < keys.size(); ++k)
    for (CountedVector<uint32_t>& first : firsts[k])
      for (uint32_t& r : first) r = keys[k]->global(r);
  // `firsts` now maps local to global ids. With keys a, b | b, c in two slices, both have local
  // ids 0, 1; the maps are {0, 1} and {1, 2}, giving 0, 1, 1, 2.
  parallel_for(slices, [&](size_t s) {
    auto [begin, end] = bounds(s);
    for (size_t k = 0; k < keys.size(); ++k) {
      const CountedVector<uint32_t>& to_global = firsts[k][s];
      RowIds& ids = keys[k]->ids;
      for (size_t r = begin; r < end; ++r) ids[r] = to_global[ids[r]];
    }
  });
}

GroupParts split_groups(const RowIds& row_group, size_t groups, const GroupingPlan& plan) {
  GroupParts parts;
  size_t want = plan.parts;
  if (want == 0) want = row_group.size() > plan.slice_rows ? parallel_threads() : 1;
  // No more parts than groups, yet one part even when there are no groups.
  parts.count = std::max<size_t>(1, std::min(want, groups));
  parts.part.assign(groups, 0);
  parts.local.resize(groups);
  if (parts.count == 1) {
    std::iota(parts.local.begin(), parts.local.end(), 0u);
    return parts;
  }
  if (groups > 256 * parts.count) {
    // Many groups balance well enough dealt out in turn.
    for (size_t g = 0; g < groups; ++g) {
      // With 4 parts, group 11 becomes local group 2 of part 3, so local numbers have no gaps
      // within a part.
      parts.part[g] = static_cast<uint32_t>(g % parts.count);
      parts.local[g] = static_cast<uint32_t>(g / parts.count);
    }
    return parts;
  }
  CountedVector<uint64_t> rows(groups, 0);
  for (uint32_t g : row_group) ++rows[g];
  // Largest groups first, each to the part with the fewest rows so far.
  CountedVector<uint32_t> order(groups);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rows[a] > rows[b]; });
  std::vector<uint64_t> load(parts.count, 0);
  std::vector<uint32_t> size(parts.count, 0);
  // Groups of 5, 3, 3 and 1 rows over two parts go to parts 0, 1, 1, 0, for loads of 6 and 6; ties
  // take the lowest part.
  for (uint32_t g : order) {
    size_t q = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    parts.part[g] = static_cast<uint32_t>(q);
    parts.local[g] = size[q]++;
    load[q] += rows[g];
  }
  return parts;
}

void for_rows_by_part(const RowIds& row_group, const GroupParts& parts, size_t slice_rows,
                      const std::function<void(size_t part, uint32_t r)>& feed) {
  const size_t n = row_group.size();
  if (parts.count == 1) {
    for (uint32_t r = 0; r < n; ++r) feed(0, r);
    return;
  }
  slice_rows = std::max<size_t>(1, slice_rows);
  const size_t slices = (n - 1) / slice_rows + 1;
  const size_t q_count = parts.count;
  auto bounds = [&](size_t s) { return std::pair(s * slice_rows, std::min(n, (s + 1) * slice_rows)); };

  // at[q * slices + s]: where slice s's rows of part q start in `rows`.
  std::vector<size_t> at(q_count * slices, 0);
  parallel_for(slices, [&](size_t s) {
    auto [begin, end] = bounds(s);
    std::vector<size_t> count(q_count, 0);
    for (size_t r = begin; r < end; ++r) ++count[parts.part[row_group[r]]];
    for (size_t q = 0; q < q_count; ++q) at[q * slices + s] = count[q];
  });
  size_t total = 0;
  // Turns counts into start offsets: 3, 1, 2, 4 become 0, 3, 4, 6, with total 10.
  for (size_t& a : at) total += std::exchange(a, total);
  RowIds rows(n);  // every entry is written below
  parallel_for(slices, [&](size_t s) {
    auto [begin, end] = bounds(s);
    std::vector<size_t> next(q_count);
    for (size_t q = 0; q < q_count; ++q) next[q] = at[q * slices + s];
    // Every slice fills its own stretch of each part's run, so threads never write the same entry,
    // and ascending slices keep each run in table order.
    for (size_t r = begin; r < end; ++r) rows[next[parts.part[row_group[r]]]++] = static_cast<uint32_t>(r);
  });
  // One task feeds all rows of a part, so `feed` needs no lock for state kept per part.
  parallel_for(q_count, [&](size_t q) {
    size_t end = q + 1 < q_count ? at[(q + 1) * slices] : n;
    for (size_t i = at[q * slices]; i < end; ++i) feed(q, rows[i]);
  });
}

Result<std::vector<size_t>> resolve_columns(const Table& table, const std::vector<std::string>& names,
                                            std::string_view missing_prefix) {
  std::vector<size_t> cols;
  cols.reserve(names.size());
  for (const std::string& name : names) {
    auto c = table.col_idx(name);
    if (!c) return AppError(std::string(missing_prefix) + name);
    cols.push_back(*c);
  }
  return cols;
}

// Keeps every row number below UINT32_MAX, which also marks a code whose text has no id yet.
std::optional<AppError> check_row_limit(const Table& table) {
  if (table.row_count() >= UINT32_MAX) return AppError("Too many rows to group");
  return std::nullopt;
}

std::optional<AppError> check_result_size(uint64_t rows, uint64_t cols) {
  if (budget::cells_fit(rows, cols)) return std::nullopt;
  std::string msg = "Result too large: ";
  num::append_uint(msg, rows);
  msg += " rows x ";
  num::append_uint(msg, cols);
  msg += " columns exceed the available memory";
  return AppError(msg);
}

}  // namespace tavlin::processor
