// Request processor on the large orders table: master_file, then a preview
// slice, column_info_curr for every column, get_col_types, a view switch and
// the full preview, each sent through Processor::process and printed relative
// to the load.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "processor/processor.h"
#include "support/bench_data.h"

namespace {

using tavlin::JsonValue;
using tavlin::bench::Stopwatch;
using tavlin::processor::Processor;

double seconds_of(Processor& p, const std::string& request, std::string* reply = nullptr) {
  Stopwatch w;
  std::string r = p.process(request);
  double s = w.seconds();
  if (reply) *reply = std::move(r);
  return s;
}

// Median of several runs of a request that leaves the state as it was.
double median_seconds(Processor& p, const std::string& request, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(seconds_of(p, request));
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void line(const std::string& what, double seconds, double load) {
  std::printf("%-36s %10.3f ms  %9.5f x load\n", what.c_str(), seconds * 1e3, seconds / load);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const std::string path = tavlin::bench::orders_csv_path(tavlin::bench::bench_rows());
  if (!tavlin::bench::file_exists(path)) {
    std::printf("%s not found; skipped\n", path.c_str());
    return 0;
  }
  Processor p;
  std::string reply;
  const double load = seconds_of(p, JsonValue{{"master_file", path}}.dump(), &reply);
  const JsonValue loaded = JsonValue::parse(reply);
  if (loaded["status"] != "ok") {
    std::printf("master_file failed: %s\n", reply.c_str());
    return 1;
  }
  const uint64_t total = loaded["stats"][0].get<uint64_t>();
  std::printf("%s: %llu rows x %llu columns\n", path.c_str(), static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(loaded["stats"][1].get<uint64_t>()));
  line("master_file (load)", load, load);

  const std::string slice =
      JsonValue{{"get_preview_slice", true}, {"mode", "window"}, {"offset", total / 2}, {"limit", 50}}.dump();
  line("get_preview_slice, 50 rows", median_seconds(p, slice, 21), load);

  double all_columns = 0;
  for (const JsonValue& name : loaded["columns"]) {
    const double s = median_seconds(p, JsonValue{{"column_info_curr", name}}.dump(), 3);
    all_columns += s;
    line("column_info_curr " + name.get<std::string>(), s, load);
  }
  line("column_info_curr, all columns", all_columns, load);
  line("get_col_types", median_seconds(p, R"({"get_col_types":true})", 3), load);
  line("switch_preview, copy of base", median_seconds(p, R"({"switch_preview":"filtered"})", 3), load);

  tavlin::bench::reset_peak_rss();
  const uint64_t rss_before = tavlin::bench::current_rss_bytes();
  const std::clock_t cpu = std::clock();
  const double full = seconds_of(p, R"({"get_full_preview":true})", &reply);
  line("get_full_preview", full, load);
  // Processor time of every thread: what the request costs when the machine is busy.
  line("get_full_preview, CPU time", static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, load);
  std::printf("get_full_preview reply: %.1f MB, peak memory above the state: %.1f MB\n",
              static_cast<double>(reply.size()) / 1e6,
              static_cast<double>(tavlin::bench::peak_rss_bytes() - rss_before) / 1e6);
  return 0;
}
