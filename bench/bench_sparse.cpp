// The sparsest full-size sheet: one cell at A1 (the names row) and one at
// XFD1048576, i.e. 1,048,575 rows x 16,384 columns holding one value. Saving
// it as a project and as a workbook, and opening each again, should cost its
// cells, not its rows x columns.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "file_io/save_table.h"
#include "loader/load.h"
#include "support/bench_data.h"
#include "tvl/project_file.h"

using namespace tavlin;

namespace {

constexpr size_t kRows = 1048575;  // below the names row
constexpr size_t kCols = 16384;

// The table the loader makes of the sheet: the names row gives "first" and
// ColumnN for the columns without a name.
Table sparse_table() {
  std::vector<std::string> names(kCols);
  names[0] = "first";
  for (size_t c = 1; c < kCols; ++c) names[c] = "Column" + std::to_string(c + 1);
  Table t(std::move(names), kRows);
  t.set(kRows - 1, kCols - 1, Cell::real(7));
  return t;
}

bool same_shape(const Table& t, const char* what) {
  bool ok = t.row_count() == kRows && t.col_count() == kCols && t.at(kRows - 1, kCols - 1) == Cell::real(7) &&
            t.at(0, 0).is_null();
  if (!ok) std::fprintf(stderr, "%s: not the table saved (%zu x %zu)\n", what, t.row_count(), t.col_count());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::ScratchDir scratch("sparse");
  const Table t = sparse_table();
  std::printf("table: %zu rows x %zu columns, one value at the last row of the last column\n", t.row_count(),
              t.col_count());

  JsonValue settings = JsonValue::parse(R"({"header_row":0,"selected_columns":[],"filters":[]})");
  bench::Stopwatch sw;
  auto saved = tvl::save_tvl(scratch.file("sparse.tvl"), t, settings, nullptr, "0.1.0");
  const double save_tvl_s = sw.seconds();
  if (!saved) {
    std::fprintf(stderr, "save_tvl failed: %s\n", saved.error().message().c_str());
    return 1;
  }
  bench::report("sparse: save_tvl (target < 5)", save_tvl_s, "s");
  bench::report("sparse: project file size", static_cast<double>(bench::file_size(saved.value())) / 1e3, "KB");

  {
    sw.restart();
    auto opened = tvl::open_tvl(saved.value());
    const double open_tvl_s = sw.seconds();
    if (!opened) {
      std::fprintf(stderr, "open_tvl failed: %s\n", opened.error().message().c_str());
      return 1;
    }
    bench::report("sparse: open_tvl (target < 5)", open_tvl_s, "s");
    if (!same_shape(opened->table, "open_tvl")) return 1;
  }

  sw.restart();
  auto xlsx = table::save_table(t, scratch.file("sparse.xlsx"));
  const double save_xlsx_s = sw.seconds();
  if (!xlsx) {
    std::fprintf(stderr, "xlsx save failed: %s\n", xlsx.error().message().c_str());
    return 1;
  }
  bench::report("sparse: xlsx save (target < 5)", save_xlsx_s, "s");
  bench::report("sparse: xlsx file size", static_cast<double>(bench::file_size(xlsx.value())) / 1e3, "KB");

  sw.restart();
  auto loaded = table::load_table_sheet(xlsx.value(), std::nullopt);
  const double load_xlsx_s = sw.seconds();
  if (!loaded) {
    std::fprintf(stderr, "xlsx load failed: %s\n", loaded.error().message().c_str());
    return 1;
  }
  bench::report("sparse: xlsx reopen (target < 5)", load_xlsx_s, "s");
  if (!same_shape(loaded.value(), "xlsx reopen")) return 1;

  benchmark::Shutdown();
  return 0;
}
