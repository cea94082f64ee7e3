// Filters on the 1M x 20 orders table, each figure relative to loading the CSV:
// a six-entry filter set (contains with 50 terms, is in, greater than, a date
// comparison, delete duplicates, a sort) with the time of each entry; the math
// filter "*2" on a whole column and a calculated column of three numeric
// columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "base/json_value.h"
#include "filters/apply.h"
#include "filters/computed_columns.h"
#include "filters/filter_set.h"
#include "filters/filter_value.h"
#include "filters/sort.h"
#include "loader/load.h"
#include "support/bench_data.h"

using namespace tavlin;

namespace {

// 50 terms: ten of the customers' last names, the rest words that occur nowhere.
const char* kContainsTerms =
    "müller, garcía, rossi, NOVAK, dubois, kowalski, nguyen, silva, johansson, o'brien, "
    "zebra, quartz, xylophone, walrus, vortex, umbra, tundra, sphinx, rhubarb, quokka, "
    "pyramid, oyster, nebula, mosaic, lantern, kiwano, jigsaw, iceberg, harbor, glacier, "
    "falcon, ember, dynamo, cobalt, banjo, avalanche, зебра, кварц, ящерица, гроза, "
    "βήτα, ωμέγα, 東京, zürich-x, plaza-q, nord-z, quill, yonder, vellum, tapir";

// The first entry's value is left blank here and filled in by filter_set(). The entries run in
// this order, each on the rows the previous ones left, so moving one changes the row counts and
// times of all that follow.
const char* kFilterSet = R"([
  {"id": "1", "column": "customer", "name": "only contains", "value": "", "sort": "None"},
  {"id": "2", "column": "country", "name": "is in", "value": "DE, BR, CH, PL, SE, GB, FR, US, JP, ES", "sort": "None"},
  {"id": "3", "column": "amount", "name": "> greater than", "value": "100", "sort": "None"},
  {"id": "4", "column": "order_date", "name": ">= greater or equals", "value": "2017-01-01", "sort": "None"},
  {"id": "5", "column": "email", "name": "delete duplicates", "value": "", "sort": "None"},
  {"id": "6", "column": "unit_price", "name": "None", "value": "", "sort": "DSC"}
])";

// Assigning the terms after parsing leaves any escaping to the JSON type. Index 0 has to remain
// the contains entry: with another entry first in kFilterSet, the terms would land in that one.
JsonValue filter_set() {
  JsonValue set = JsonValue::parse(kFilterSet);
  set[0]["value"] = kContainsTerms;
  return set;
}

// Empty until main has loaded the CSV, which it must do before the benchmarks run. Timed code
// works on clones, so this table stays as loaded.
std::unique_ptr<Table> g_table;

// The filters change the table in place, so every iteration starts from a fresh clone, made while
// the clock is paused. Reusing one table would make the second iteration filter rows that were
// already filtered.
void BM_FilterSet(benchmark::State& state) {
  const JsonValue set = filter_set();
  for (auto _ : state) {
    state.PauseTiming();
    Table t = g_table->clone();
    state.ResumeTiming();
    processor::apply_filters_to_table(t, set);
    benchmark::DoNotOptimize(t.row_count());
  }
}

// A fresh clone also keeps the doubling from piling up: an amount of 10 becomes 20 in every
// iteration, not 20 and then 40.
void BM_MathTimesTwo(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Table t = g_table->clone();
    state.ResumeTiming();
    t = filters::apply_filter(std::move(t), "math", "amount", {"*2"}, std::nullopt, std::nullopt, "", "");
    benchmark::DoNotOptimize(t.row_count());
  }
}

void BM_CalculatedColumn(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Table t = g_table->clone();
    state.ResumeTiming();
    // Three columns take two operators, each standing between its neighbours: quantity 3,
    // unit_price 10 and discount 5 give 3 * 10 - 5 = 25. The clone ensures that "calc" is not
    // already there from the iteration before.
    filters::add_calculated_column(t, {"quantity", "unit_price", "discount"}, {"*", "-"}, std::string("calc"));
    benchmark::DoNotOptimize(t.row_count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const size_t rows = bench::bench_rows();
  const std::string csv = bench::orders_csv_path(rows);
  if (!bench::file_exists(csv)) {
    std::fprintf(stderr, "%s not found (make bench writes it)\n", csv.c_str());
    return 1;
  }
  bench::Stopwatch sw;
  auto loaded = table::load_table_sheet(csv, std::nullopt);
  if (!loaded) {
    std::fprintf(stderr, "cannot load %s: %s\n", csv.c_str(), loaded.error().message().c_str());
    return 1;
  }
  // Denominator of the ratios below, kept in seconds. The filter times are therefore divided in
  // seconds too and multiplied by 1000 only for the ms figures.
  const double load_s = sw.seconds();
  g_table = std::make_unique<Table>(std::move(loaded).value());
  std::printf("table: %zu rows x %zu columns, CSV load %.3f s\n", g_table->row_count(), g_table->col_count(),
              load_s);

  // The filter set step by step, each on what the steps before it left.
  const JsonValue set = filter_set();
  Table t = g_table->clone();
  double total = 0;
  for (const JsonValue& entry : set) {
    const size_t before = t.row_count();
    // The call expects a whole filter set, so the entry is wrapped in an array of one. The clock
    // restarts after this, which keeps the wrapping out of the entry's time.
    JsonValue one = JsonValue::array({entry});
    sw.restart();
    processor::apply_filters_to_table(t, one);
    const double s = sw.seconds();
    total += s;
    std::printf("  %-28s %-10s %8.1f ms  rows %zu -> %zu\n", entry["name"].get<std::string>().c_str(),
                entry["column"].get<std::string>().c_str(), s * 1000, before, t.row_count());
  }
  bench::report("filter set of six entries", total * 1000, "ms");
  bench::report("filter set / CSV load (target < 1)", total / load_s, "x");

  // The steps above have removed rows from t, so the math filter gets a full copy again. Cloning
  // comes before the restart and is not timed.
  t = g_table->clone();
  sw.restart();
  t = filters::apply_filter(std::move(t), "math", "amount", {"*2"}, std::nullopt, std::nullopt, "", "");
  const double math_s = sw.seconds();
  bench::report("math filter *2 on amount", math_s * 1000, "ms");
  bench::report("math filter / CSV load (target < 0.1)", math_s / load_s, "x");

  t = g_table->clone();
  sw.restart();
  filters::add_calculated_column(t, {"quantity", "unit_price", "discount"}, {"*", "-"}, std::string("calc"));
  const double calc_s = sw.seconds();
  bench::report("calculated column quantity * unit_price - discount", calc_s * 1000, "ms");
  bench::report("calculated column / CSV load (target < 0.1)", calc_s / load_s, "x");
  // Frees the last working copy, so the benchmarks below run with g_table and one clone of their
  // own in memory.
  t = Table();

  // Fixed iteration counts bound the run, since each iteration also pays for an untimed clone of
  // the whole table.
  benchmark::RegisterBenchmark("FilterSet", BM_FilterSet)->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::RegisterBenchmark("MathTimesTwo", BM_MathTimesTwo)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("CalculatedColumn", BM_CalculatedColumn)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
