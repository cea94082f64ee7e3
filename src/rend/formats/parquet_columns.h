#pragma once
// The columnar model behind Parquet files: nullable Boolean, 64-bit float and
// UTF-8 string columns (any other column type reads as all nulls).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"

namespace tavlin::formats::parquet {

enum class ColumnKind : uint8_t { Boolean, Double, String, Other };

// String columns keep their texts once each: row i holds stored text i, or,
// once shared, stored text refs[i], so that a dictionary text repeated
// on many rows is kept (and later turned into a cell) only once.
// A column to be written may end in rows that are not stored, all null
// (`null_tail`), so that a sparse column costs its stored rows. Its buffers
// are counted against the memory budget.
struct Column {
  using Text = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;
  ColumnKind kind = ColumnKind::Other;
  CountedVector<uint8_t> valid;   // per stored row: 1 when the row has a value
  CountedVector<uint8_t> bools;   // Boolean: per stored row
  CountedVector<double> doubles;  // Double: per stored row
  Text bytes;                     // String: the stored texts back to back
  CountedVector<uint64_t> ends;   // String: where each stored text ends in bytes
  CountedVector<uint64_t> refs;   // String, once shared: per stored row, its stored text
  bool shared = false;
  uint64_t null_tail = 0;         // null rows after the stored ones

  size_t size() const { return valid.size() + null_tail; }
  size_t stored() const { return valid.size(); }
  bool is_valid(size_t i) const { return i < valid.size() && valid[i] != 0; }
  size_t text_count() const { return ends.size(); }
  std::string_view text(size_t k) const {
    uint64_t b = k ? ends[k - 1] : 0;
    return std::string_view(bytes).substr(b, ends[k] - b);
  }
  size_t text_index(size_t i) const { return shared ? static_cast<size_t>(refs[i]) : i; }
  std::string_view str(size_t i) const { return text(text_index(i)); }
  void reserve(size_t n);
  void clear();
  void push_null();
  void push_bool(bool v);
  void push_double(double v);
  void push_string(std::string_view v);

  // Starts per-row references (every row so far keeps its own text).
  void share_texts();
  // Stores a text without a row; returns its index.
  size_t add_text(std::string_view v);
  // A row holding stored text k (after share_texts).
  void push_ref(size_t k);
};

// One top-level field of a file's schema.
struct Field {
  std::string name;
  ColumnKind kind = ColumnKind::Other;
};

}  // namespace tavlin::formats::parquet
