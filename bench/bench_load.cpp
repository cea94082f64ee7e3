// Loading the large orders files: the csv against pandas.read_csv on the same
// file (speed ratio and both peak memories, each process measured alone), and
// the xlsx workbook in cells per second with its peak memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "loader/load.h"
#include "support/bench_data.h"

using namespace tavlin;

namespace {

// Sent from child to parent through a pipe as raw bytes, so it must stay trivially copyable: a
// string or pointer member would be meaningless in the other process.
struct Measured {
  double seconds = 0;
  double cpu_seconds = 0;  // user + system, all threads: context on a busy machine
  double peak_mib = 0;
  uint64_t rows = 0, cols = 0;
};

// Loads the file in a child process so its peak memory is the load's alone.
std::optional<Measured> measure_load(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    bench::Stopwatch sw;
    auto t = table::load_table_sheet(path, std::nullopt);
    Measured m;
    m.seconds = sw.seconds();
    if (!t.ok()) {
      std::fprintf(stderr, "loading %s failed: %s\n", path.c_str(), t.error().message().c_str());
      // _exit rather than exit: the child holds a copy of the parent's stdio buffers, and a normal
      // exit could print that pending text a second time.
      _exit(1);
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in KiB, so 2,097,152 becomes 2048 MiB.
    m.peak_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    // User 3 s 500,000 us and system 1 s 250,000 us give 4 + 0.75 = 4.75 s. With several threads
    // this can exceed the elapsed seconds.
    m.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                    static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    m.rows = t->row_count();
    m.cols = t->col_count();
    // The few dozen bytes of the struct fit in the pipe's buffer, so the child can write and exit
    // without waiting for the parent to read.
    ssize_t w = write(fds[1], &m, sizeof m);
    _exit(w == static_cast<ssize_t>(sizeof m) ? 0 : 1);
  }
  // The parent must drop its own write end first. Otherwise, if the child died without writing,
  // the read below would never see end of file and would block.
  close(fds[1]);
  Measured m;
  ssize_t got = read(fds[0], &m, sizeof m);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A result counts only if the whole struct arrived and the child exited with 0. A child killed
  // by a signal, for instance when memory runs out, fails WIFEXITED.
  if (got != static_cast<ssize_t>(sizeof m) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return m;
}

struct Pandas {
  double seconds = 0;
  double peak_mib = 0;
};

// Echoes the script's output, error text included, and picks two figures out of it. Nothing is
// returned unless both were found, so a script that stops early counts as no comparison.
std::optional<Pandas> pandas_read_csv(const std::string& csv) {
  std::string cmd = "/usr/bin/python3 " TAVLIN_SOURCE_DIR "/bench/load_pandas.py --csv '" + csv + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  char line[512];
  Pandas r;
  bool secs = false, peak = false;
  while (std::fgets(line, sizeof line, p)) {
    std::fputs(line, stdout);
    // sscanf returns 1 only if the text before the number matches as well. Once a figure is found,
    // the short circuit stops later lines from overwriting it.
    secs = secs || std::sscanf(line, "pandas read_csv seconds: %lf", &r.seconds) == 1;
    peak = peak || std::sscanf(line, "pandas read_csv peak MiB: %lf", &r.peak_mib) == 1;
  }
  pclose(p);
  if (!secs || !peak) return std::nullopt;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bool skip_pandas = argc > 1 && std::string(argv[1]) == "--no-pandas";
  size_t rows = bench::bench_rows();
  std::string csv = bench::orders_csv_path(rows);
  if (bench::file_exists(csv)) {
    auto ours = measure_load(csv);
    if (!ours) {
      std::printf("csv load failed\n");
      return 1;
    }
    std::printf("csv: %s, %llu rows x %llu columns\n", csv.c_str(), static_cast<unsigned long long>(ours->rows),
                static_cast<unsigned long long>(ours->cols));
    bench::report("csv load seconds", ours->seconds, "s");
    bench::report("csv load cpu seconds", ours->cpu_seconds, "s");
    bench::report("csv load peak memory", ours->peak_mib, "MiB");
    auto pd = skip_pandas ? std::nullopt : pandas_read_csv(csv);
    if (pd) {
      bench::report("pandas.read_csv seconds", pd->seconds, "s");
      bench::report("pandas.read_csv peak memory", pd->peak_mib, "MiB");
      // The two ratios point opposite ways: 6 s against our 2 s is a speed-up of 3, while for
      // memory a value below 1 means we use less.
      bench::report("csv speed-up over pandas", pd->seconds / ours->seconds, "x");
      bench::report("csv peak memory relative to pandas", ours->peak_mib / pd->peak_mib, "x");
    }
  } else {
    std::printf("%s missing: csv load skipped\n", csv.c_str());
  }

  // The workbook is capped at 200,000 rows: 1,000,000 requested rows select the 200,000-row file,
  // 50,000 select their own.
  std::string xlsx = bench::orders_xlsx_path(std::min<size_t>(rows, 200000));
  if (bench::file_exists(xlsx)) {
    auto m = measure_load(xlsx);
    if (!m) {
      std::printf("xlsx load failed\n");
      return 1;
    }
    // The names row is made of cells too, hence the + 1: 200,000 rows of 20 columns count as
    // 200,001 * 20 = 4,000,020 cells.
    double cells = static_cast<double>(m->rows + 1) * static_cast<double>(m->cols);
    std::printf("xlsx: %s, %llu rows x %llu columns\n", xlsx.c_str(), static_cast<unsigned long long>(m->rows),
                static_cast<unsigned long long>(m->cols));
    bench::report("xlsx load seconds", m->seconds, "s");
    bench::report("xlsx load cpu seconds", m->cpu_seconds, "s");
    bench::report("xlsx cells per second", cells / m->seconds, "cells/s");
    bench::report("xlsx load peak memory", m->peak_mib, "MiB");
  } else {
    std::printf("%s missing: xlsx load skipped\n", xlsx.c_str());
  }
  return 0;
}
