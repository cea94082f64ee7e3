#pragma once
// Row objects, the data preview and column information.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json_value.h"
#include "table/col_type.h"
#include "table/table.h"

namespace tavlin::table {

// Builds row objects for one list of column names. Repeated names are resolved
// once: a repeated name keeps the place of its first occurrence and takes the
// value of the later cell. Only the first min(row length, columns) cells count.
class RowObjectBuilder {
 public:
  explicit RowObjectBuilder(const std::vector<std::string>& columns);
  JsonValue build(const Row& row) const { return build_from(row); }
  JsonValue build(RowRef row) const { return build_from(row); }
  // The object mapping every name (once) to the same value.
  JsonValue uniform(const JsonValue& value) const;

 private:
  template <class R>
  JsonValue build_from(const R& row) const {
    JsonValue obj = JsonValue::object();
    auto& members = obj.get_ref<JsonValue::object_t&>();
    const size_t n = columns_.size();
    members.reserve(members_);
    for (size_t i = 0; i < n; ++i) {
      if (first_[i])
        members.emplace_back(columns_[i], row[i].to_json());
      else
        (members.begin() + member_[i])->second = row[i].to_json();
    }
    return obj;
  }

  const std::vector<std::string>& columns_;
  std::vector<uint32_t> member_;  // per column: its member's position
  std::vector<uint8_t> first_;    // per column: 1 when it is the first of its name
  size_t members_ = 0;
};

// Row objects of rows [first, first + count), clamped to the table.
JsonValue rows_to_objects(const Table& t, size_t first, size_t count);

// What column information reports of column `col` (a row too short reads
// as null): the inferred type, the number of distinct cell texts and the
// number of empty cells.
struct ColumnCounts {
  ColType type = ColType::Bool;
  uint64_t unique = 0;
  uint64_t nulls = 0;
};
ColumnCounts column_counts(const Table& t, size_t col);

}  // namespace tavlin::table
