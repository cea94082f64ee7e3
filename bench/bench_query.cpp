// Grouping the orders table by two text columns with Sum, Average, Count and
// Distinct Count, against pandas groupby().agg() on the same csv (ratio
// printed), and a pivot over a column of 50 distinct values relative to that
// grouping.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/number_text.h"
#include "loader/load.h"
#include "processor/query/group_table.h"
#include "processor/query/pivot_table.h"
#include "support/bench_data.h"
#include "support/python_figure.h"

using namespace tavlin;

namespace {

const char* kSpecs = R"([{"agg":"Sum","column":"amount"},{"agg":"Average","column":"unit_price"},
                         {"agg":"Count","column":"order_id"},{"agg":"Distinct Count","column":"customer"}])";

// Best of three runs of `run`, in seconds; `run` returns the result's row count.
template <class Run>
double best_of_three(Run&& run, size_t& rows) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    bench::Stopwatch sw;
    rows = run();
    double s = sw.seconds();
    if (s < best) best = s;
  }
  return best;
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
  double group_s = best_of_three(
      [&] {
        auto r = processor::group_table(t, keys, spec_list);
        if (!r.ok()) {
          std::printf("grouping failed: %s\n", r.error().message().c_str());
          std::exit(1);
        }
        return r.value().row_count();
      },
      groups);
  std::printf("groups: %zu\n", groups);
  bench::report("group by city, category (Sum, Average, Count, Distinct Count)", group_s * 1000, "ms");

  if (bench::file_exists(csv)) {
    auto pd = bench::python_figure(TAVLIN_SOURCE_DIR "/bench/group_pandas.py", {"--csv", csv},
                                   "pandas groupby seconds: ");
    if (pd) bench::report("pandas groupby().agg() time / our time (target > 1)", *pd / group_s, "x");
    else std::printf("pandas comparison skipped (python3-pandas missing?)\n");
  }

  // A pivot column of 50 distinct values: the order id modulo 50.
  t.columns.push_back("bucket");
  for (size_t r = 0; r < t.rows.size(); ++r) {
    std::string bucket = "b";
    num::append_uint(bucket, r % 50);
    t.rows[r].push_back(Cell::string(bucket));
  }
  size_t pivot_rows = 0;
  double pivot_s = best_of_three(
      [&] {
        auto r = processor::pivot_table(t, keys, {"bucket"}, {}, spec_list);
        if (!r.ok()) {
          std::printf("pivot failed: %s\n", r.error().message().c_str());
          std::exit(1);
        }
        return r.value().row_count();
      },
      pivot_rows);
  bench::report("pivot over 50 values, same keys and aggregates", pivot_s * 1000, "ms");
  bench::report("pivot time / grouping time", pivot_s / group_s, "x");
  return 0;
}
