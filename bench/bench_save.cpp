// Saving the large orders table: csv against pandas DataFrame.to_csv on the
// same data (ratio printed), and xlsx in cells per second with the writer's
// extra peak memory at 200,000 and at the full row count (it should not grow
// with the rows), next to the csv save of the same table.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "file_io/save_table.h"
#include "loader/load.h"
#include "support/bench_data.h"
#include "support/python_figure.h"

using namespace tavlin;

namespace {

struct Saved {
  double seconds = 0;
  uint64_t extra_peak = 0;  // peak RSS during the save above the RSS before it
  uint64_t bytes = 0;
};

Saved save(const Table& t, const std::string& path) {
  bench::reset_peak_rss();
  uint64_t before = bench::current_rss_bytes();
  bench::Stopwatch sw;
  auto r = table::save_table(t, path);
  Saved s;
  s.seconds = sw.seconds();
  if (!r.ok()) {
    std::printf("save failed: %s\n", r.error().message().c_str());
    std::exit(1);
  }
  uint64_t peak = bench::peak_rss_bytes();
  s.extra_peak = peak > before ? peak - before : 0;
  s.bytes = bench::file_size(*r);
  return s;
}

double mib(uint64_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); }

}  // namespace

int main() {
  size_t rows = bench::bench_rows();
  std::string csv = bench::orders_csv_path(rows);
  Table t;
  bench::Stopwatch sw;
  if (bench::file_exists(csv)) {
    auto loaded = table::load_table_sheet(csv, std::nullopt);
    if (!loaded.ok()) {
      std::printf("loading %s failed: %s\n", csv.c_str(), loaded.error().message().c_str());
      return 1;
    }
    t = std::move(loaded).value();
    std::printf("table: %s, %zu rows x %zu columns (loaded in %.2f s)\n", csv.c_str(), t.row_count(), t.col_count(),
                sw.seconds());
  } else {
    t = bench::make_orders_table(rows);
    std::printf("table: generated like orders_%zu.csv, %zu rows x %zu columns (no data file)\n", rows, t.row_count(),
                t.col_count());
  }
  bench::ScratchDir dir("save");

  Saved c = save(t, dir.file("orders.csv"));
  double cells = static_cast<double>(t.row_count() * t.col_count());
  bench::report("csv save", c.seconds * 1000, "ms");
  bench::report("csv size", mib(c.bytes), "MiB");
  if (bench::file_exists(csv)) {
    auto pd = bench::python_figure(TAVLIN_SOURCE_DIR "/bench/save_pandas.py",
                                   {"--csv", csv, "--out", dir.file("pandas.csv")}, "pandas to_csv seconds: ");
    if (pd) bench::report("csv: pandas to_csv time / our time (target >= 1.5)", *pd / c.seconds, "x");
    else std::printf("pandas comparison skipped (python3-pandas missing?)\n");
  }

  // xlsx at 200,000 rows (a prefix of the table) and at the full row count.
  size_t small_rows = std::min<size_t>(200000, t.row_count());
  {
    Table head = t.slice_rows(0, small_rows);
    Saved x = save(head, dir.file("head.xlsx"));
    double hc = static_cast<double>(head.row_count() * head.col_count());
    std::printf("xlsx %zu rows:\n", small_rows);
    bench::report("  xlsx cells per second (target >= 1,000,000)", hc / x.seconds, "cells/s");
    bench::report("  xlsx writer peak memory above the table", mib(x.extra_peak), "MiB");
  }
  if (t.row_count() + 1 <= 1048576) {
    Saved x = save(t, dir.file("orders.xlsx"));
    std::printf("xlsx %zu rows:\n", t.row_count());
    bench::report("  xlsx save", x.seconds * 1000, "ms");
    bench::report("  xlsx cells per second (target >= 10,000,000 on 8 cores)", cells / x.seconds, "cells/s");
    bench::report("  xlsx save time / csv save time", x.seconds / c.seconds, "x");
    bench::report("  xlsx writer peak memory above the table", mib(x.extra_peak), "MiB");
    bench::report("  xlsx size", mib(x.bytes), "MiB");
  }
  return 0;
}
