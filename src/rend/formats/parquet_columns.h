#pragma once
// The columnar model behind Parquet files: nullable Boolean, 64-bit float and
// UTF-8 string columns (any other column type reads as all nulls).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::formats::parquet {

enum class ColumnKind : uint8_t { Boolean, Double, String, Other };

struct Column {
  ColumnKind kind = ColumnKind::Other;
  std::vector<uint8_t> valid;   // per row: 1 when the row has a value
  std::vector<uint8_t> bools;   // Boolean: per row
  std::vector<double> doubles;  // Double: per row
  std::string bytes;            // String: the texts back to back
  std::vector<uint64_t> ends;   // String: per row, where its text ends in bytes

  size_t size() const { return valid.size(); }
  bool is_valid(size_t i) const { return valid[i] != 0; }
  std::string_view str(size_t i) const {
    uint64_t b = i ? ends[i - 1] : 0;
    return std::string_view(bytes).substr(b, ends[i] - b);
  }
  void reserve(size_t n);
  void clear();
  void push_null();
  void push_bool(bool v);
  void push_double(double v);
  void push_string(std::string_view v);
};

// One top-level field of a file's schema.
struct Field {
  std::string name;
  ColumnKind kind = ColumnKind::Other;
};

}  // namespace tavlin::formats::parquet
