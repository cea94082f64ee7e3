// The table in memory: bytes per cell of the 1M x 20 orders table, and the time
// of type inference and of column information over all its columns.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "loader/load.h"
#include "support/bench_data.h"
#include "table/col_type.h"
#include "table/preview.h"
#include "table/table.h"

using namespace tavlin;

namespace {

// Filled by main before the benchmarks run. They share it without cloning, since they only query
// it.
std::unique_ptr<Table> g_table;

// One iteration is a full pass over the columns, so the reported time is for the whole table, not
// for one column.
void BM_InferAllColumns(benchmark::State& state) {
  for (auto _ : state) {
    for (size_t c = 0; c < g_table->col_count(); ++c)
      benchmark::DoNotOptimize(table::infer_col_type(*g_table, c));
  }
  // A plain counter, not a rate: it shows how many cells one pass covers, by which the time can be
  // divided.
  state.counters["cells"] = static_cast<double>(g_table->row_count() * g_table->col_count());
}

void BM_ColumnInfoAllColumns(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& name : g_table->columns) benchmark::DoNotOptimize(g_table->column_info(name));
  }
  state.counters["cells"] = static_cast<double>(g_table->row_count() * g_table->col_count());
}

void BM_PreviewData(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_table->preview_data());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  size_t rows = bench::bench_rows();
  std::string csv = bench::orders_csv_path(rows);
  // Has to be read before the table exists, as the memory figure is the growth from here. Anything
  // large allocated between the two readings would be counted as table.
  uint64_t before = bench::current_rss_bytes();
  bench::Stopwatch sw;
  std::string source;
  if (bench::file_exists(csv)) {
    auto loaded = table::load_table_sheet(csv, std::nullopt);
    if (!loaded) {
      std::fprintf(stderr, "cannot load %s: %s\n", csv.c_str(), loaded.error().message().c_str());
      return 1;
    }
    g_table = std::make_unique<Table>(std::move(loaded).value());
    source = "loaded from " + csv;
  } else {
    g_table = std::make_unique<Table>(bench::make_orders_table(rows));
    source = "generated in memory; " + csv + " not found";
  }
  // Covers loading or generating, whichever branch ran; the source text printed with it says
  // which.
  double build_s = sw.seconds();
  // glibc keeps freed blocks in the process, where they would still count as resident and inflate
  // the bytes per cell.
  malloc_trim(0);  // hand the loader's scratch memory back before measuring
  uint64_t after = bench::current_rss_bytes();
  double cells = static_cast<double>(g_table->row_count() * g_table->col_count());
  std::printf("table: %zu rows x %zu columns (%s, %.2f s)\n", g_table->row_count(), g_table->col_count(),
              source.c_str(), build_s);
  // For example, a growth of 480,000,000 bytes over 1,000,000 x 20 cells is 24 B per cell.
  bench::report("bytes per cell (RSS growth / cells, target <= 32)", static_cast<double>(after - before) / cells,
                "B");

  // Single passes timed by hand, run before the registered benchmarks repeat the same work.
  // DoNotOptimize keeps the compiler from dropping results nobody reads.
  sw.restart();
  for (size_t c = 0; c < g_table->col_count(); ++c) benchmark::DoNotOptimize(table::infer_col_type(*g_table, c));
  bench::report("type inference, all 20 columns", sw.seconds() * 1000, "ms");
  sw.restart();
  // clock() adds up the time of all threads, so 2,000,000 ticks at 1,000,000 per second print as
  // 2000 ms even if the pass took far less elapsed time.
  const std::clock_t cpu = std::clock();
  for (const std::string& name : g_table->columns) benchmark::DoNotOptimize(g_table->column_info(name));
  bench::report("column information, all 20 columns", sw.seconds() * 1000, "ms");
  // Processor time of every thread: what the pass costs when the machine is busy.
  bench::report("column information, all 20 columns, CPU time",
                static_cast<double>(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC, "ms");

  benchmark::RegisterBenchmark("InferAllColumns", BM_InferAllColumns)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("ColumnInfoAllColumns", BM_ColumnInfoAllColumns)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  // No fixed iteration count here, unlike the two above: the library repeats the preview until the
  // timing is steady enough.
  benchmark::RegisterBenchmark("PreviewData", BM_PreviewData)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
