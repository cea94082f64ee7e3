#pragma once
// Shared helpers for the benchmarks: where the large inputs are, how many rows
// to use, memory figures from /proc, a stopwatch, and an in-memory table shaped
// like the orders data of make_big.py.
#include <chrono>
#include <cstdint>
#include <string>

#include "table/table.h"

namespace tavlin::bench {

// TAVLIN_BENCH_ROWS, or 1,000,000.
size_t bench_rows();
// TAVLIN_BENCH_DATA, or "build-bench/data".
std::string bench_data_dir();
// <data dir>/orders_<rows>.csv (and .xlsx); whether it exists is for the caller to check.
std::string orders_csv_path(size_t rows);
std::string orders_xlsx_path(size_t rows);
bool file_exists(const std::string& path);
uint64_t file_size(const std::string& path);  // 0 when missing

// Resident set size now and its peak (VmRSS, VmHWM), in bytes; 0 when unknown.
uint64_t current_rss_bytes();
uint64_t peak_rss_bytes();
// Resets the peak to the current size (Linux clear_refs); false when not allowed.
bool reset_peak_rss();

// A fresh scratch folder under the system's temporary folder, removed by the destructor.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void restart() { start_ = std::chrono::steady_clock::now(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Prints "name: value unit" on one line (flushed), for figures the issues ask for.
void report(const std::string& name, double value, const std::string& unit);

// rows x 20 columns like orders_<rows>.csv once loaded: integers, floats,
// dates as text (two notations), short and long texts, non-ASCII letters and
// blank (null) cells. Deterministic.
Table make_orders_table(size_t rows);

}  // namespace tavlin::bench
