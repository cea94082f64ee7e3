#include "table/preview.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/big_alloc.h"
#include "base/number_text.h"
#include "base/parallel.h"
#include "table/col_type.h"

namespace tavlin {
namespace table {

RowObjectBuilder::RowObjectBuilder(const std::vector<std::string>& columns) : columns_(columns) {
  member_.resize(columns.size());
  first_.resize(columns.size());
  std::unordered_map<std::string_view, uint32_t> seen;
  seen.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    auto [it, fresh] = seen.try_emplace(columns[i], static_cast<uint32_t>(members_));
    if (fresh) ++members_;
    member_[i] = it->second;
    first_[i] = fresh ? 1 : 0;
  }
}

JsonValue RowObjectBuilder::uniform(const JsonValue& value) const {
  JsonValue obj = JsonValue::object();
  auto& members = obj.get_ref<JsonValue::object_t&>();
  members.reserve(members_);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (first_[i]) members.emplace_back(columns_[i], value);
  return obj;
}

JsonValue rows_to_objects(const Table& t, size_t first, size_t count) {
  JsonValue out = JsonValue::array();
  size_t total = t.row_count();
  if (first >= total) return out;
  size_t end = first + std::min(count, total - first);
  RowObjectBuilder builder(t.columns);
  auto& items = out.get_ref<JsonValue::array_t&>();
  items.reserve(end - first);
  for (size_t i = first; i < end; ++i) items.push_back(builder.build(t.row(i)));
  return out;
}

namespace {

// One non-empty cell text and its hash.
struct Keyed {
  uint64_t hash;
  std::string_view text;
};

// Copies of cell texts; blocks never move, so the views into them stay valid.
class TextArena {
 public:
  std::string_view keep(std::string_view s) {
    if (blocks_.empty() || size_ - used_ < s.size()) {
      size_ = std::max(kBlock, s.size());
      blocks_.emplace_back(size_);
      used_ = 0;
    }
    char* at = blocks_.back().data() + used_;
    std::memcpy(at, s.data(), s.size());
    used_ += s.size();
    return {at, s.size()};
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<CountedVector<char>> blocks_;
  size_t size_ = 0;  // of the last block
  size_t used_ = 0;
};

// What one slice of rows gives: its inference, its empty cells, and its
// non-empty texts split into partitions by hash. Counted: the texts and
// their entries grow with the column.
struct SliceCounts {
  TypeInference inference;
  uint64_t nulls = 0;
  bool empty_text = false;  // null, a missing cell or ""
  std::vector<CountedVector<Keyed>> parts;
  TextArena arena;
};

// Drops a slice's repeated texts before they reach the partitions, which
// keeps columns of few values in the cache. New texts are copied.
class SliceSet {
 public:
  // Adds `s` unless the set holds it already.
  void insert(uint64_t h, std::string_view s, TextArena& arena) {
    if (entries_.size() * 2 >= slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t& slot = slots_[i];
      if (slot == 0) {
        entries_.push_back({h, arena.keep(s)});
        slot = static_cast<uint32_t>(entries_.size());
        return;
      }
      const Keyed& e = entries_[slot - 1];
      if (e.hash == h && e.text == s) return;
    }
  }
  const CountedVector<Keyed>& entries() const { return entries_; }
  void clear() {
    entries_ = {};
    slots_ = {};
  }

 private:
  void grow() {
    slots_.assign(std::max<size_t>(1024, slots_.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      size_t i = entries_[e].hash & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = e + 1;
    }
  }
  CountedVector<Keyed> entries_;
  CountedVector<uint32_t> slots_;
};

void count_slice(const Column& cells, size_t first, size_t end, SliceCounts& out) {
  bool inferring = true;
  char buf[num::kFloatTextMax];
  std::string other;  // arrays and objects
  const size_t shift = 64 - static_cast<size_t>(std::countr_zero(out.parts.size()));
  auto part_of = [&](uint64_t h) -> CountedVector<Keyed>& { return out.parts[out.parts.size() == 1 ? 0 : h >> shift]; };
  // Once most texts of the slice prove new, the set only costs: texts then
  // go straight to the partitions, which count every text exactly anyway.
  SliceSet local;
  bool use_local = true;
  constexpr size_t kProbe = 4096;
  // `keep`: the text lives in `buf` or `other` and must be copied when kept.
  auto insert = [&](std::string_view s, bool keep) {
    if (s.empty()) {
      out.empty_text = true;
      return;
    }
    uint64_t h = std::hash<std::string_view>{}(s);
    // Copied even from the table: later compares then stay in the compact
    // arena instead of reaching back into the rows.
    if (use_local)
      local.insert(h, s, out.arena);
    else
      part_of(h).push_back({h, keep ? out.arena.keep(s) : s});
  };
  for (size_t r = first; r < end; ++r) {
    if (use_local && r - first == kProbe && local.entries().size() * 2 > kProbe) {
      for (const Keyed& k : local.entries()) part_of(k.hash).push_back(k);
      local.clear();
      use_local = false;
    }
    const Cell& c = cells[r];
    if (inferring) inferring = out.inference.add(c);
    // Tag tests rather than kind(): this loop runs once per cell.
    if (c.is_string()) {
      std::string_view s = c.str();
      // A text starting with a visible ASCII character is never blank.
      const bool visible = !s.empty() && s[0] > ' ' && s[0] < 0x7F;
      if (!visible && is_empty_cell(c)) ++out.nulls;
      insert(s, false);
    } else if (c.is_float()) {
      insert({buf, num::write_float(buf, c.as_float())}, true);
    } else if (c.is_uint()) {
      auto res = std::to_chars(buf, buf + sizeof buf, c.as_uint());
      insert({buf, static_cast<size_t>(res.ptr - buf)}, true);
    } else if (c.is_null()) {
      ++out.nulls;
      out.empty_text = true;
    } else if (c.is_int()) {
      auto res = std::to_chars(buf, buf + sizeof buf, c.as_int());
      insert({buf, static_cast<size_t>(res.ptr - buf)}, true);
    } else if (c.is_bool()) {
      insert(c.as_bool() ? "true" : "false", false);
    } else {  // arrays and objects
      other.clear();
      append_cell_text(other, c);
      insert(other, true);
    }
  }
  if (use_local)
    for (const Keyed& k : local.entries()) part_of(k.hash).push_back(k);
}

// Distinct texts of one partition over every slice.
uint64_t distinct_in_part(const std::vector<SliceCounts>& slices, size_t part) {
  size_t total = 0;
  for (const SliceCounts& s : slices) total += s.parts[part].size();
  if (total == 0) return 0;
  size_t cap = 16;
  while (cap < total * 2) cap <<= 1;
  CountedVector<Keyed> slots(cap, Keyed{0, {}});  // a null text pointer marks a free slot
  const size_t mask = cap - 1;
  uint64_t distinct = 0;
  for (const SliceCounts& s : slices) {
    for (const Keyed& k : s.parts[part]) {
      for (size_t i = k.hash & mask;; i = (i + 1) & mask) {
        Keyed& slot = slots[i];
        if (slot.text.data() == nullptr) {
          slot = k;
          ++distinct;
          break;
        }
        if (slot.hash == k.hash && slot.text == k.text) break;
      }
    }
  }
  return distinct;
}

// The counts of a coded column: each value in use is looked at once and
// weighed by its rows.
ColumnCounts coded_counts(const Column& cells, size_t rows) {
  std::span<const Cell> dict = cells.dictionary();
  CountedVector<uint64_t> uses(dict.size(), 0);
  const size_t n = std::min(rows, cells.stored());
  for (size_t r = 0; r < n; ++r) ++uses[cells.codes()[r]];
  uses[0] += rows - n;  // rows past the stored end are null
  ColumnCounts out;
  TypeInference inference;
  bool inferring = true, empty_text = false;
  std::unordered_set<std::string> texts;
  std::string buf;
  for (size_t k = 0; k < dict.size(); ++k) {
    if (uses[k] == 0) continue;
    const Cell& c = dict[k];
    if (inferring) inferring = inference.add(c);
    if (c.is_null()) {
      out.nulls += uses[k];
      empty_text = true;
      continue;
    }
    if (c.is_string() && is_empty_cell(c)) out.nulls += uses[k];
    std::string_view s = cell_text_view(c, buf);
    if (s.empty()) empty_text = true;
    else texts.emplace(s);
  }
  out.type = inference.result();
  out.unique = texts.size() + (empty_text ? 1 : 0);
  return out;
}

}  // namespace

ColumnCounts column_counts(const Table& t, size_t col) {
  const Column& cells = t.column(col);
  if (cells.coded()) return coded_counts(cells, t.row_count());
  // Slices of rows are read on several threads; their texts are then
  // deduplicated one hash partition per task, in sets small enough for the cache.
  constexpr size_t kSliceRows = 16384;
  const size_t rows = t.row_count();
  const size_t slice_count = std::max<size_t>(1, (rows + kSliceRows - 1) / kSliceRows);
  const size_t part_count = slice_count == 1 ? 1 : 64;
  std::vector<SliceCounts> slices(slice_count);
  parallel_for(slice_count, [&](size_t i) {
    SliceCounts& s = slices[i];
    s.parts.resize(part_count);
    count_slice(cells, std::min(rows, i * kSliceRows), std::min(rows, (i + 1) * kSliceRows), s);
  });
  std::vector<uint64_t> distinct(part_count);
  parallel_for(part_count, [&](size_t p) { distinct[p] = distinct_in_part(slices, p); });

  ColumnCounts out;
  TypeInference inference;
  bool empty_text = false;
  for (const SliceCounts& s : slices) {
    inference.merge(s.inference);
    out.nulls += s.nulls;
    empty_text = empty_text || s.empty_text;
  }
  out.type = inference.result();
  for (uint64_t d : distinct) out.unique += d;
  if (empty_text) ++out.unique;
  return out;
}

}  // namespace table

JsonValue Table::preview_data() const {
  JsonValue out = JsonValue::object();
  out["columns"] = columns;
  size_t n = row_count();
  if (n <= 20) {
    out["rows"] = table::rows_to_objects(*this, 0, n);
    return out;
  }
  table::RowObjectBuilder builder(columns);
  JsonValue list = JsonValue::array();
  auto& items = list.get_ref<JsonValue::array_t&>();
  items.reserve(23);
  for (size_t i = 0; i < 10; ++i) items.push_back(builder.build(row(i)));
  JsonValue ellipsis = builder.uniform("...");
  for (int i = 0; i < 3; ++i) items.push_back(ellipsis);
  for (size_t i = n - 10; i < n; ++i) items.push_back(builder.build(row(i)));
  out["rows"] = std::move(list);
  return out;
}

JsonValue Table::column_info(const std::string& name) const {
  JsonValue out = JsonValue::object();
  auto idx = col_idx(name);
  if (!idx) {
    out["dtype"] = "object";
    out["unique_count"] = 0u;
    out["null_count"] = 0u;
    out["col_filters"] = JsonValue::array();
    return out;
  }
  table::ColumnCounts counts = table::column_counts(*this, *idx);
  ColType type = counts.type;
  out["dtype"] = dtype_text(type);
  out["unique_count"] = counts.unique;
  out["null_count"] = counts.nulls;
  JsonValue filters = JsonValue::array();
  for (std::string_view f : filter_list(type)) filters.push_back(f);
  out["col_filters"] = std::move(filters);
  return out;
}

}  // namespace tavlin
