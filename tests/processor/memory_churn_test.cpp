// Resident memory under a small budget: columns made and dropped until the
// budget refuses more keep the process's peak near the budget, and what the
// dropped columns held goes back to the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "base/budget.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when missing.
uint64_t status_bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) << 10;
  return 0;
}

// Makes the peak resident figure start again from the present one.
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// Texts of 20 to 30 bytes, each one a block of its own (longer than a cell holds).
Table texts_table(size_t rows) {
  std::vector<Row> out;
  out.reserve(rows);
  for (size_t i = 0; i < rows; ++i)
    out.push_back({Cell::uint(i), Cell::string("first text of row " + std::to_string(i)),
                   Cell::string("second text, row " + std::to_string(i * 7))});
  return Table::from_rows({"id", "a", "b"}, out);
}

// Sends requests made by `request(i)` until one is refused; the number that fit.
template <class F>
int until_refused(Processor& p, F&& request) {
  for (int i = 0; i < 1000; ++i) {
    const int64_t held = budget::counted_bytes();
    JsonValue reply = testing::send(p, request(i));
    if (reply["status"] == "ok") continue;
    EXPECT_EQ(reply, testing::failure("Out of memory")) << request(i);
    // A refusal gives back what it took (other threads' batches blur the figure).
    EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - held), 0.0,
                static_cast<double>(budget::kBatchBytes * 16));
    return i;
  }
  ADD_FAILURE() << "never refused";
  return 1000;
}

TEST(MemoryChurn, JoinedColumnsDroppedAndNumbersAddedStayNearTheBudget) {
  constexpr uint64_t kBudget = uint64_t{128} << 20;
  // The process as it is, before any of this test's tables: code, threads, heap.
  const uint64_t start_rss = status_bytes("VmRSS");
  const bool peak_known = reset_peak();
  {
    budget::ScopedLimit limit(static_cast<uint64_t>(std::max<int64_t>(budget::counted_bytes(), 0)) + kBudget);
    Processor p = testing::loaded(texts_table(100000));
    const int joined = until_refused(p, [](int i) {
      return R"({"adding_new_column_one":"j)" + std::to_string(i) +
             R"(","filter_terms":{"from_col":"from_columns","populate_cols":["a","b","id"]}})";
    });
    EXPECT_GT(joined, 2);
    ASSERT_EQ(testing::send(p, R"({"header_row":0})")["status"], "ok");
    const int numbers = until_refused(p, [](int i) {
      return R"({"adding_new_column_one":"n)" + std::to_string(i) +
             R"(","filter_terms":{"from_col":"from_columns","populate_cols":["id","id"],)"
             R"("from_cols_mode":"calculate","calc_ops":["*"]}})";
    });
    EXPECT_GT(numbers, joined);
    ASSERT_EQ(testing::send(p, R"({"reset_master":true})")["status"], "ok");
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep freed memory and add their own: resident figures say nothing";
#endif
  if (!peak_known) GTEST_SKIP() << "cannot reset the peak resident figure";
  // The budget, a little more for what is not counted, and the process as it was.
  const uint64_t peak = status_bytes("VmHWM");
  EXPECT_LE(peak, start_rss + kBudget * 115 / 100 + (uint64_t{24} << 20)) << "start " << (start_rss >> 20) << " MiB";
  // Everything dropped by reset_master: the heap gave its pages back.
  EXPECT_LE(status_bytes("VmRSS"), start_rss + (uint64_t{24} << 20)) << "start " << (start_rss >> 20) << " MiB";
}

}  // namespace
}  // namespace tavlin::processor
