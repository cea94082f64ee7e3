#pragma once
// Helpers for request tests: tables built in code, a processor holding one,
// and requests sent through the text boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/budget.h"
#include "base/text.h"
#include "processor/processor.h"
#include "table/table.h"

namespace tavlin::processor::testing {

// Columns and rows of cells written as JSON scalars, e.g. {"1", "\"x\"", "null"}.
inline Table make_table(std::vector<std::string> columns, const std::vector<std::vector<std::string>>& rows) {
  std::vector<Row> cells;
  for (const auto& r : rows) {
    Row row;
    for (const auto& cell : r) row.push_back(Cell::from_json(JsonValue::parse(cell)));
    cells.push_back(std::move(row));
  }
  return Table::from_rows(std::move(columns), cells);
}

// A table with columns id (0..n-1) and name ("r<i>").
inline Table numbered_table(size_t n) {
  std::vector<Row> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) rows.push_back({Cell::uint(i), Cell::string("r" + std::to_string(i))});
  return Table::from_rows({"id", "name"}, rows);
}

// Bytes the memory budget counts for what make() returns while it lives.
template <class F>
uint64_t counted_size(F&& make) {
  const int64_t before = budget::counted_bytes();
  auto made = make();
  return static_cast<uint64_t>(budget::counted_bytes() - before);
}

inline Processor loaded(Table t) {
  Processor p;
  p.df = DfState::from_loaded_table(std::move(t));
  return p;
}

// Sends the request text and parses the reply, which must be valid UTF-8 JSON.
inline JsonValue send(Processor& p, std::string_view request) {
  std::string reply = p.process(request);
  EXPECT_TRUE(text::is_valid_utf8(reply)) << reply;
  EXPECT_EQ(reply.find('\n'), std::string::npos) << reply;
  return JsonValue::parse(reply);
}

// Points the user data folder at a fresh temporary folder while it lives.
class ScopedDataHome {
 public:
  ScopedDataHome() {
    char pattern[] = "/tmp/tavlin-data-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_ = old;
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (old_)
      setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::optional<std::string> old_;
};

inline JsonValue failure(std::string_view message) {
  return JsonValue::parse(R"({"status":"500","message":)" + JsonValue(message).dump() + "}");
}

inline std::vector<std::string> keys_of(const JsonValue& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace tavlin::processor::testing
