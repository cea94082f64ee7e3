#pragma once
// The columnar model behind Parquet files: nullable Boolean, 64-bit float and
// UTF-8 string columns (any other column type reads as all nulls).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::formats::parquet {

enum class ColumnKind : uint8_t { Boolean, Double, String, Other };

// String columns keep their texts once each: row i holds stored text i, or,
// once shared, stored text refs[i], so that a dictionary text repeated
// on many rows is kept (and later turned into a cell) only once.
struct Column {
  ColumnKind kind = ColumnKind::Other;
  std::vector<uint8_t> valid;   // per row: 1 when the row has a value
  std::vector<uint8_t> bools;   // Boolean: per row
  std::vector<double> doubles;  // Double: per row
  std::string bytes;            // String: the stored texts back to back
  std::vector<uint64_t> ends;   // String: where each stored text ends in bytes
  std::vector<uint64_t> refs;   // String, once shared: per row, its stored text
  bool shared = false;

  size_t size() const { return valid.size(); }
  bool is_valid(size_t i) const { return valid[i] != 0; }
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
