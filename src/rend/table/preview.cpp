#include "table/preview.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/number_text.h"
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

JsonValue RowObjectBuilder::build(const Row& row) const {
  JsonValue obj = JsonValue::object();
  auto& members = obj.get_ref<JsonValue::object_t&>();
  size_t n = std::min(row.size(), columns_.size());
  members.reserve(std::min(n, members_));
  for (size_t i = 0; i < n; ++i) {
    if (first_[i])
      members.emplace_back(columns_[i], row[i].to_json());
    else
      (members.begin() + member_[i])->second = row[i].to_json();
  }
  return obj;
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
  size_t total = t.rows.size();
  if (first >= total) return out;
  size_t end = first + std::min(count, total - first);
  RowObjectBuilder builder(t.columns);
  auto& items = out.get_ref<JsonValue::array_t&>();
  items.reserve(end - first);
  for (size_t i = first; i < end; ++i) items.push_back(builder.build(t.rows[i]));
  return out;
}

namespace {

// Open-addressing set of texts. New texts are copied into an arena, so a cell
// costs no allocation.
// Slots are 8 bytes (entry index and hash tag) to keep probing cache-friendly.
class TextSet {
 public:
  explicit TextSet(size_t expected) {
    size_t cap = 1024;
    while (cap < expected + expected / 2) cap <<= 1;
    slots_.assign(cap, Slot{});
  }

  // Inserts `s`, copying it when it is new (compares then stay in the
  // compact arena instead of reaching back into the table's rows).
  void insert(std::string_view s) {
    uint64_t h = std::hash<std::string_view>{}(s);
    uint32_t tag = static_cast<uint32_t>(h >> 32) | 1u;  // 0 marks a free slot
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& sl = slots_[i];
      if (sl.tag == 0) {
        sl = {tag, static_cast<uint32_t>(entries_.size())};
        entries_.push_back({keep(s), h});
        if (entries_.size() * 4 > slots_.size() * 3) grow();
        return;
      }
      if (sl.tag == tag && entries_[sl.entry].text == s) return;
    }
  }

  size_t size() const { return entries_.size(); }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t entry = 0;
  };
  struct Entry {
    std::string_view text;
    uint64_t hash;
  };

  std::string_view keep(std::string_view s) {
    if (arena_.empty() || arena_.back().capacity() - arena_.back().size() < s.size()) {
      arena_.emplace_back();
      arena_.back().reserve(std::max<size_t>(256 * 1024, s.size()));
    }
    std::string& blk = arena_.back();
    size_t at = blk.size();
    blk.append(s);  // never reallocates: capacity checked above
    return {blk.data() + at, s.size()};
  }

  void grow() {
    slots_.assign(slots_.size() * 2, Slot{});
    size_t mask = slots_.size() - 1;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      uint64_t h = entries_[e].hash;
      size_t i = h & mask;
      while (slots_[i].tag != 0) i = (i + 1) & mask;
      slots_[i] = {static_cast<uint32_t>(h >> 32) | 1u, e};
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::vector<std::string> arena_;
};

}  // namespace
}  // namespace table

JsonValue Table::preview_data() const {
  JsonValue out = JsonValue::object();
  out["columns"] = columns;
  size_t n = rows.size();
  if (n <= 20) {
    out["rows"] = table::rows_to_objects(*this, 0, n);
    return out;
  }
  table::RowObjectBuilder builder(columns);
  JsonValue list = JsonValue::array();
  auto& items = list.get_ref<JsonValue::array_t&>();
  items.reserve(23);
  for (size_t i = 0; i < 10; ++i) items.push_back(builder.build(rows[i]));
  JsonValue ellipsis = builder.uniform("...");
  for (int i = 0; i < 3; ++i) items.push_back(ellipsis);
  for (size_t i = n - 10; i < n; ++i) items.push_back(builder.build(rows[i]));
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
  size_t col = *idx;
  table::TypeInference inference;
  bool inferring = true;
  table::TextSet distinct(rows.size());
  uint64_t nulls = 0;
  char buf[num::kFloatTextMax];
  std::string other;  // arrays and objects
  for (const Row& r : rows) {
    if (col >= r.size()) {
      if (inferring) inferring = inference.add(Cell());
      ++nulls;
      distinct.insert({});
      continue;
    }
    const Cell& c = r[col];
    if (inferring) inferring = inference.add(c);
    switch (c.kind()) {
      case Cell::Kind::Null:
        ++nulls;
        distinct.insert({});
        break;
      case Cell::Kind::String:
        if (table::is_empty_cell(c)) ++nulls;
        distinct.insert(c.str());
        break;
      case Cell::Kind::Bool: distinct.insert(c.as_bool() ? "true" : "false"); break;
      case Cell::Kind::UInt: {
        auto res = std::to_chars(buf, buf + sizeof buf, c.as_uint());
        distinct.insert({buf, static_cast<size_t>(res.ptr - buf)});
        break;
      }
      case Cell::Kind::Int: {
        auto res = std::to_chars(buf, buf + sizeof buf, c.as_int());
        distinct.insert({buf, static_cast<size_t>(res.ptr - buf)});
        break;
      }
      case Cell::Kind::Float: distinct.insert({buf, num::write_float(buf, c.as_float())}); break;
      case Cell::Kind::Json:
        other.clear();
        table::append_cell_text(other, c);
        distinct.insert(other);
        break;
    }
  }
  ColType type = inference.result();
  out["dtype"] = dtype_text(type);
  out["unique_count"] = static_cast<uint64_t>(distinct.size());
  out["null_count"] = nulls;
  JsonValue filters = JsonValue::array();
  for (std::string_view f : filter_list(type)) filters.push_back(f);
  out["col_filters"] = std::move(filters);
  return out;
}

}  // namespace tavlin
