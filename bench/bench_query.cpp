// Grouping the orders table by two text columns with Sum, Average, Count and
// Distinct Count, against pandas groupby().agg() on the same csv (ratio
// printed), a pivot over a column of 50 distinct values relative to that
// grouping, and filtering rows by a condition. Each runs on all threads and on
// one; the processor time of the runs tells the extra work of splitting.
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/number_text.h"
#include "loader/load.h"
#include "processor/query/conditions.h"
#include "processor/query/group_table.h"
#include "processor/query/pivot_table.h"
#include "support/bench_data.h"
#include "support/python_figure.h"

using namespace tavlin;

namespace {

const char* kSpecs = R"([{"agg":"Sum","column":"amount"},{"agg":"Average","column":"unit_price"},
                         {"agg":"Count","column":"order_id"},{"agg":"Distinct Count","column":"customer"}])";

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
  double wall = 1e300;  // best of three
  double cpu = 1e300;   // processor time of that run, all threads
};

// Best of three runs of `run`; `run` returns the result's row count.
template <class Run>
Timing best_of_three(Run&& run, size_t& rows) {
  Timing best;
  for (int i = 0; i < 3; ++i) {
    double cpu0 = cpu_seconds();
    bench::Stopwatch sw;
    rows = run();
    double s = sw.seconds();
    if (s < best.wall) best = {s, cpu_seconds() - cpu0};
  }
  return best;
}

const processor::GroupingPlan kOneThread{SIZE_MAX, 1};

void report_pair(const std::string& name, const Timing& all, const Timing& one) {
  bench::report(name, all.wall * 1000, "ms");
  bench::report(name + ", processor time", all.cpu * 1000, "ms");
  bench::report(name + ", one thread", one.wall * 1000, "ms");
  bench::report(name + ", one thread / all threads", one.wall / all.wall, "x");
}

}  // namespace

int main() {
  size_t rows = bench::bench_rows();
  std::string csv = bench::orders_csv_path(rows);
  Table t;
  if (bench::file_exists(csv)) {
    auto loaded = table::load_table_sheet(csv, std::nullopt);
    if (!loaded.ok()) {
      std::printf("loading %s failed: %s\n", csv.c_str(), loaded.error().message().c_str());
      return 1;
    }
    t = std::move(loaded).value();
  } else {
    std::printf("%s not found: using the in-memory orders table (no pandas comparison)\n", csv.c_str());
    t = bench::make_orders_table(rows);
  }
  std::printf("table: %zu rows x %zu columns\n", t.row_count(), t.col_count());

  const JsonValue specs = JsonValue::parse(kSpecs);
  const std::span<const JsonValue> spec_list(specs.get_ref<const JsonValue::array_t&>());
  const std::vector<std::string> keys = {"city", "category"};

  size_t groups = 0;
  auto group = [&](const processor::GroupingPlan& plan) {
    return [&, plan] {
      auto r = processor::group_table(t, keys, spec_list, plan);
      if (!r.ok()) {
        std::printf("grouping failed: %s\n", r.error().message().c_str());
        std::exit(1);
      }
      return r.value().row_count();
    };
  };
  Timing group_all = best_of_three(group({}), groups);
  Timing group_one = best_of_three(group(kOneThread), groups);
  std::printf("groups: %zu\n", groups);
  report_pair("group by city, category (Sum, Average, Count, Distinct Count)", group_all, group_one);

  if (bench::file_exists(csv)) {
    auto pd = bench::python_figure(TAVLIN_SOURCE_DIR "/bench/group_pandas.py", {"--csv", csv},
                                   "pandas groupby seconds: ");
    if (pd) bench::report("pandas groupby().agg() time / our time (target > 1)", *pd / group_all.wall, "x");
    else std::printf("pandas comparison skipped (python3-pandas missing?)\n");
  }

  // Rows with an amount over 1000 or in Paris, as the query builder's conditions.
  const JsonValue conds = JsonValue::parse(R"([{"column":"amount","op":">","value":"1000"},
                                               {"column":"city","op":"=","value":"Paris","join":"OR"}])");
  const std::span<const JsonValue> cond_list(conds.get_ref<const JsonValue::array_t&>());
  size_t kept = 0;
  auto filter = [&](size_t slice_rows) {
    return [&, slice_rows] {
      auto r = processor::filter_table(t, cond_list, slice_rows);
      if (!r.ok()) {
        std::printf("filtering failed: %s\n", r.error().message().c_str());
        std::exit(1);
      }
      return r.value().row_count();
    };
  };
  Timing filter_all = best_of_three(filter(size_t{1} << 16), kept);
  Timing filter_one = best_of_three(filter(SIZE_MAX), kept);
  std::printf("rows kept: %zu\n", kept);
  report_pair("conditions: amount > 1000 OR city = Paris", filter_all, filter_one);

  // A pivot column of 50 distinct values: the order id modulo 50.
  t.columns.push_back("bucket");
  {
    ColumnBuilder b;
    for (size_t r = 0; r < t.row_count(); ++r) {
      std::string bucket = "b";
      num::append_uint(bucket, r % 50);
      b.push(Cell::string(bucket));
    }
    t.put_column(t.columns.size() - 1, b.finish());
  }
  size_t pivot_rows = 0;
  auto pivot = [&](const processor::GroupingPlan& plan) {
    return [&, plan] {
      auto r = processor::pivot_table(t, keys, {"bucket"}, {}, spec_list, plan);
      if (!r.ok()) {
        std::printf("pivot failed: %s\n", r.error().message().c_str());
        std::exit(1);
      }
      return r.value().row_count();
    };
  };
  Timing pivot_all = best_of_three(pivot({}), pivot_rows);
  Timing pivot_one = best_of_three(pivot(kOneThread), pivot_rows);
  report_pair("pivot over 50 values, same keys and aggregates", pivot_all, pivot_one);
  bench::report("pivot time / grouping time", pivot_all.wall / group_all.wall, "x");
  return 0;
}
