// Project files on the 1M x 20 orders table: open_tvl against loading the CSV
// (what master_file does), save_tvl against saving the table as CSV.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "file_io/save_table.h"
#include "loader/load.h"
#include "support/bench_data.h"
#include "tvl/project_file.h"

using namespace tavlin;

// Each figure comes from one timed run; no benchmark is registered, and the library only handles
// the command line. A failed load, save or open ends the program with 1 before any figure is
// reported.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  size_t rows = bench::bench_rows();
  std::string csv = bench::orders_csv_path(rows);
  if (!bench::file_exists(csv)) {
    std::fprintf(stderr, "%s not found (make bench writes it)\n", csv.c_str());
    return 1;
  }
  // Holds both saved files, so it must outlive the reopening and the file size calls at the end.
  bench::ScratchDir scratch("tvl");

  bench::Stopwatch sw;
  auto loaded = table::load_table_sheet(csv, std::nullopt);
  double load_s = sw.seconds();
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.error().message().c_str());
    return 1;
  }
  // A reference into loaded, not a copy: loaded must stay alive and unmoved while t is in use.
  const Table& t = loaded.value();
  std::printf("table: %zu rows x %zu columns from %s\n", t.row_count(), t.col_count(), csv.c_str());

  JsonValue settings = JsonValue::parse(R"({"header_row":0,"selected_columns":[],"filters":[]})");
  JsonValue source = JsonValue::parse(R"({"name":"orders.csv","type":"csv"})");
  // Restarted after the JSON is parsed, so only the save itself is timed.
  sw.restart();
  auto saved = tvl::save_tvl(scratch.file("orders.tvl"), t, settings, source, "0.1.0");
  double save_tvl_s = sw.seconds();
  if (!saved) {
    std::fprintf(stderr, "save_tvl failed: %s\n", saved.error().message().c_str());
    return 1;
  }
  sw.restart();
  auto saved_csv = table::save_table(t, scratch.file("orders_copy.csv"));
  double save_csv_s = sw.seconds();
  if (!saved_csv) {
    std::fprintf(stderr, "csv save failed: %s\n", saved_csv.error().message().c_str());
    return 1;
  }
  sw.restart();
  // Opens the path that save_tvl returned. The first table is still in memory, which allows the
  // row counts to be compared.
  auto opened = tvl::open_tvl(saved.value());
  double open_s = sw.seconds();
  if (!opened) {
    std::fprintf(stderr, "open_tvl failed: %s\n", opened.error().message().c_str());
    return 1;
  }
  if (opened->table.row_count() != t.row_count()) std::fprintf(stderr, "row count differs after open\n");

  bench::report("load CSV (master_file)", load_s, "s");
  bench::report("open_tvl", open_s, "s");
  // Both times are in seconds, so the ratio has no unit: opening in 0.5 s against a 2 s load gives
  // 0.25.
  bench::report("open_tvl / load CSV (target < 1)", open_s / load_s, "");
  bench::report("save as CSV", save_csv_s, "s");
  bench::report("save_tvl", save_tvl_s, "s");
  bench::report("save_tvl / save CSV (target < 1)", save_tvl_s / save_csv_s, "");
  // Decimal megabytes: 150,000,000 bytes print as 150 MB.
  bench::report("CSV file size", static_cast<double>(bench::file_size(saved_csv.value())) / 1e6, "MB");
  bench::report("project file size", static_cast<double>(bench::file_size(saved.value())) / 1e6, "MB");
  benchmark::Shutdown();
  return 0;
}
