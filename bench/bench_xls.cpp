// Loading xls, xlsb and xlsx workbooks, in cells per second: a 60,000 x 20 xls
// that python3-xlwt writes from make_big.py's orders data, an xlsb of
// TAVLIN_XLSB_ROWS (default 200,000) x 20 that the tests' record writer makes
// from the same kind of rows (both written into the bench data folder on first
// use), and orders_<TAVLIN_XLSX_ROWS>.xlsx (default 200,000) when make_big.py
// has written it, next to openpyxl reading the same file (--no-openpyxl skips).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include "loader/load.h"
#include "support/bench_data.h"
#include "support/python_figure.h"
#include "table/date.h"
#include "xlsb/xlsb_writer.h"

using namespace tavlin;

namespace {

constexpr size_t kXlsRows = 60000;

size_t rows_from_env(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  size_t n = std::strtoull(v, nullptr, 10);
  return n > 0 ? n : fallback;
}

std::string ensure_xls() {
  std::string dir = bench::bench_data_dir();
  std::string path = dir + "/orders_" + std::to_string(kXlsRows) + ".xls";
  if (!bench::file_exists(path)) {
    std::string cmd = "/usr/bin/python3 " TAVLIN_SOURCE_DIR "/bench/make_orders_xls.py --rows " +
                      std::to_string(kXlsRows) + " --out '" + dir + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return path;
}

// Day number of a date text, as a workbook serial (1900 system).
double serial_of(int64_t y, unsigned m, unsigned d) {
  return static_cast<double>(date::days_from_civil(y, m, d) - date::days_from_civil(1899, 12, 30));
}

// The orders rows as xlsb cells: texts as shared strings, the two date
// columns as date-formatted serials, "delivered" as booleans.
std::string ensure_xlsb(size_t rows) {
  std::string path = bench::bench_data_dir() + "/orders_" + std::to_string(rows) + ".xlsb";
  if (bench::file_exists(path)) return path;
  Table t = bench::make_orders_table(rows);
  xlsb_test::Book book;
  book.formats = {{164, "yyyy-mm-dd"}, {165, "dd.mm.yyyy"}};
  book.cell_xfs = {0, 164, 165};
  std::unordered_map<std::string, uint32_t> index;
  auto shared = [&](std::string_view s) {
    auto [it, added] = index.emplace(std::string(s), static_cast<uint32_t>(book.strings.size()));
    if (added) book.strings.emplace_back(s);
    return it->second;
  };
  std::string cells = xlsb_test::row(0);
  for (uint32_t j = 0; j < t.columns.size(); ++j) cells += xlsb_test::isst(j, shared(t.columns[j]));
  for (size_t i = 0; i < t.row_count(); ++i) {
    cells += xlsb_test::row(static_cast<uint32_t>(i + 1));
    for (uint32_t j = 0; j < t.col_count(); ++j) {
      const Cell& c = t.at(i, j);
      if (c.is_null()) continue;
      if (j == 10 || j == 11) {
        std::string_view s = c.str();
        bool iso = j == 10;
        auto num = [&](size_t at, size_t n) { return static_cast<unsigned>(std::stoul(std::string(s.substr(at, n)))); };
        double v = iso ? serial_of(num(0, 4), num(5, 2), num(8, 2)) : serial_of(num(6, 4), num(3, 2), num(0, 2));
        cells += xlsb_test::real(j, v, iso ? 1 : 2);
      } else if (j == 12) {
        cells += xlsb_test::boolean(j, c.str() == "yes");
      } else if (c.is_uint() && c.as_uint() < (1u << 29)) {
        cells += xlsb_test::rk(j, static_cast<uint32_t>(c.as_uint() << 2) | 2);
      } else if (c.is_number()) {
        cells += xlsb_test::real(j, c.number_as_double());
      } else {
        cells += xlsb_test::isst(j, shared(c.str()));
      }
    }
  }
  book.sheets.push_back({"orders", std::move(cells)});
  std::string bytes = xlsb_test::package(book);
  std::ofstream out(path + ".tmp", std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out || std::rename((path + ".tmp").c_str(), path.c_str()) != 0) return {};
  return path;
}

// Best of three loads through the loader, as the application loads a file;
// the best time, or nothing on failure.
std::optional<double> measure(const std::string& label, const std::string& path) {
  double best = 0;
  size_t rows = 0, cols = 0;
  for (int k = 0; k < 3; ++k) {
    bench::Stopwatch sw;
    auto t = table::load_table_sheet(path, std::nullopt);
    double s = sw.seconds();
    if (!t.ok()) {
      std::printf("%s load failed: %s\n", label.c_str(), t.error().message().c_str());
      return std::nullopt;
    }
    rows = t->row_count();
    cols = t->col_count();
    if (k == 0 || s < best) best = s;
  }
  const double cells = static_cast<double>(rows + 1) * static_cast<double>(cols);
  std::printf("%s: %s, %zu rows x %zu columns\n", label.c_str(), path.c_str(), rows, cols);
  bench::report(label + " load seconds", best, "s");
  bench::report(label + " cells per second", cells / best, "cells/s");
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool openpyxl = !(argc > 1 && std::string(argv[1]) == "--no-openpyxl");
  bool ok = true;
  std::string xls = ensure_xls();
  if (xls.empty()) {
    std::printf("could not write the xls workbook (python3-xlwt): xls load skipped\n");
  } else {
    ok = measure("xls", xls).has_value() && ok;
  }
  std::string xlsb = ensure_xlsb(rows_from_env("TAVLIN_XLSB_ROWS", 200000));
  if (xlsb.empty()) {
    std::printf("could not write the xlsb workbook\n");
    ok = false;
  } else {
    ok = measure("xlsb", xlsb).has_value() && ok;
  }
  std::string xlsx = bench::orders_xlsx_path(rows_from_env("TAVLIN_XLSX_ROWS", 200000));
  if (!bench::file_exists(xlsx)) {
    std::printf("%s missing (make_big.py --xlsx-rows): xlsx load skipped\n", xlsx.c_str());
    return ok ? 0 : 1;
  }
  auto ours = measure("xlsx", xlsx);
  ok = ours.has_value() && ok;
  if (ours && openpyxl) {
    auto theirs = bench::python_figure(TAVLIN_SOURCE_DIR "/bench/bench_xls_openpyxl.py", {"--xlsx", xlsx},
                                       "openpyxl load seconds: ");
    if (theirs) bench::report("xlsx: openpyxl time / our time", *theirs / *ours, "x");
  }
  return ok ? 0 : 1;
}
