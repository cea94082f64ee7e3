// Every real file of the shared test data loads to its expected table (or
// fails with its expected message).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/json_value.h"
#include "loader/load.h"

using namespace tavlin;
namespace fs = std::filesystem;

namespace {

// Pairs a file to load with the JSON that describes its table or its failure.
struct ExpectedFile {
  fs::path input;
  fs::path expected;
};

// Looks in the "expected" directory of each folder under the root. The JSON names its input in
// "file", relative to the folder and not to the JSON itself. A missing root gives an empty list,
// which the test turns into a skip.
std::vector<ExpectedFile> expected_files() {
  std::vector<ExpectedFile> out;
  fs::path root(TAVLIN_SHARED_TESTDATA);
  if (!fs::exists(root)) return out;
  for (const auto& folder : fs::directory_iterator(root)) {
    fs::path exp = folder.path() / "expected";
    if (!fs::is_directory(exp)) continue;
    for (const auto& f : fs::directory_iterator(exp)) {
      std::string name = f.path().filename().string();
      if (name.find(".grid.json") != std::string::npos) continue;
      std::ifstream in(f.path());
      JsonValue j = JsonValue::parse(in);
      out.push_back({folder.path() / j["file"].get<std::string>(), f.path()});
    }
  }
  // Directory iteration has no fixed order; sorting makes runs comparable.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.input < b.input; });
  return out;
}

// Cells compare by kind; numbers by value.
void expect_cell(const Cell& got, const JsonValue& want, const std::string& where) {
  if (want.is_null()) {
    EXPECT_TRUE(got.is_null()) << where << " got " << table::cell_as_str(got);
  } else if (want.is_number()) {
    // A failed ASSERT leaves only expect_cell, so a cell of the wrong kind is never read as a
    // number and the caller goes on to the next cell.
    ASSERT_TRUE(got.is_number()) << where << " got '" << table::cell_as_str(got) << "'";
    // Compared exactly, with no tolerance for rounding.
    EXPECT_EQ(got.number_as_double(), want.get<double>()) << where;
  } else if (want.is_boolean()) {
    ASSERT_TRUE(got.is_bool()) << where;
    EXPECT_EQ(got.as_bool(), want.get<bool>()) << where;
  } else {
    ASSERT_TRUE(got.is_string()) << where << " got " << table::cell_as_str(got);
    EXPECT_EQ(got.str(), want.get<std::string>()) << where;
  }
}

}  // namespace

TEST(ExpectedFiles, LoadAsExpected) {
  auto files = expected_files();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  for (const auto& f : files) {
    SCOPED_TRACE(f.input.string());
    // ASSERT macros and the return below leave only this lambda, so one bad file does not stop the
    // files after it.
    [&] {
    std::ifstream in(f.expected);
    JsonValue want = JsonValue::parse(in);
    auto got = table::load_table_sheet(f.input.string(), std::nullopt);
    if (want["outcome"] == "fails") {
      std::string msg = want["message"].get<std::string>();
      // The expected message holds a placeholder because the data's location differs between
      // machines; 6 is the length of "<path>".
      auto at = msg.find("<path>");
      if (at != std::string::npos) msg.replace(at, 6, f.input.string());
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().message(), msg);
      return;
    }
    ASSERT_TRUE(got.ok()) << got.error().message();
    const Table& t = *got;
    std::vector<std::string> cols;
    for (const auto& c : want["columns"]) cols.push_back(c.get<std::string>());
    EXPECT_EQ(t.columns, cols);
    // Must hold before the loops below, which index the expected rows by the loaded row count.
    ASSERT_EQ(t.row_count(), want["row_count"].get<size_t>());
    const JsonValue& rows = want["rows"];
    // Columns may be stored short or left out, but never exceed the table's shape. The loops below
    // still ask at() for every cell of the full grid.
    ASSERT_LE(t.data.size(), t.columns.size());
    for (const Column& c : t.data) ASSERT_LE(c.stored(), t.row_count());
    for (size_t i = 0; i < t.row_count(); ++i) {
      for (size_t j = 0; j < t.columns.size(); ++j)
        expect_cell(t.at(i, j), rows[i][j], "row " + std::to_string(i) + " col " + std::to_string(j));
    }
    }();
  }
}
