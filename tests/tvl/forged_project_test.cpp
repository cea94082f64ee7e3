// Forged projects opened the way the application opens them. Each must answer,
// opened or refused with a clear message, in bounded time and memory: each
// opens in a forked child, so that a hang fails the test instead of blocking
// it, and the peak memory measured is the child's own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/budget.h"
#include "support/zip_builder.h"
#include "tvl/forged_parquet.h"
#include "tvl/project_file.h"

using namespace tavlin;
namespace tt = tavlin::testing;
namespace forge = tavlin::testing::forge;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// An answer later than this is a hang (sanitized builds run many times slower).
constexpr int kAnswerSeconds = kSanitized ? 200 : 20;
constexpr long kMostPeakKib = 1600L * 1000;  // 1.6 GB

std::string project_file(const std::string& dir, const std::string& name, const std::string& parquet) {
  std::string path = dir + "/" + name + ".tvl";
  tt::write_file(path, tt::build_zip({{"manifest.json", tvl::make_manifest("2024-01-01T00:00:00+00:00", "0.1.0", nullptr).dump(2)},
                                      {"settings.json", "{}"},
                                      {"raw_data.parquet", parquet}}));
  return path;
}

struct Answer {
  bool answered = false;
  std::string text;  // "ok", or the refusal's message; then what `look` found
  double seconds = 0;
  long peak_kib = 0;
};

// Opens the project in a child under the budget; `look` checks an opened
// table and says what is wrong, or nothing.
Answer open_in_child(const std::string& path, uint64_t budget_bytes,
                     const std::function<std::string(const Table&)>& look) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    budget::ScopedLimit limit(budget_bytes);
    const auto start = std::chrono::steady_clock::now();
    auto p = tvl::open_tvl(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string text = p.ok() ? "ok" + look(p->table) : p.error().message();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    text = std::to_string(seconds) + " " + std::to_string(ru.ru_maxrss) + " " + text;
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  Answer a;
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd pfd{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      a.answered = n == 0 && !got.empty();
      break;
    }
    got.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!a.answered) return a;
  const size_t s1 = got.find(' '), s2 = got.find(' ', s1 + 1);
  a.seconds = std::stod(got.substr(0, s1));
  a.peak_kib = std::stol(got.substr(s1 + 1, s2 - s1 - 1));
  a.text = got.substr(s2 + 1);
  return a;
}

std::string check_cells(const std::string& shape, const Table& t) {
  auto wrong = [](const char* what) { return std::string(": ") + what; };
  if (shape == "dictionary run of 2^28") {
    if (t.at(0, 0) != Cell::string("x") || t.at(t.row_count() - 1, 0) != Cell::string("x")) return wrong("cells");
  } else if (shape == "sparse A1 and XFD1048576") {
    if (t.col_count() != 16384 || t.at(0, 0) != Cell::boolean(true) ||
        t.at(t.row_count() - 1, 16383) != Cell::boolean(true) || !t.at(0, 16383).is_null() ||
        !t.at(t.row_count() - 1, 0).is_null() || !t.at(500, 500).is_null())
      return wrong("cells");
  } else {
    for (size_t c = 0; c < t.col_count(); ++c)
      if (!t.at(0, c).is_null() || !t.at(t.row_count() - 1, c).is_null()) return wrong("cells");
  }
  return "";
}

class ForgedProjects : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kThreadSanitized) GTEST_SKIP() << "ThreadSanitizer cannot start threads in a forked child";
  }
#if defined(__SANITIZE_THREAD__)
  static constexpr bool kThreadSanitized = true;
#else
  static constexpr bool kThreadSanitized = false;
#endif
};

}  // namespace

// Every forged shape opens or is refused, under a budget of a few GiB.
TEST_F(ForgedProjects, AnswerInBoundedTimeAndMemory) {
  const std::string dir = tt::temp_dir("forged_projects");
  for (const forge::Shape& s : forge::shapes()) {
    // Building a table of hundreds of millions of rows measures only how
    // slow a sanitized build is.
    if (kSanitized && s.rows > (uint64_t{1} << 24)) continue;
    SCOPED_TRACE(s.name);
    const std::string path = project_file(dir, "p", s.parquet);
    const uint64_t rows = s.rows;
    const std::string name = s.name;
    Answer a = open_in_child(path, uint64_t{4} << 30, [&](const Table& t) -> std::string {
      if (t.row_count() != rows) return ": " + std::to_string(t.row_count()) + " rows";
      return check_cells(name, t);
    });
    ASSERT_TRUE(a.answered) << "no answer within " << kAnswerSeconds << " s";
    EXPECT_EQ(a.text, s.outcome);
    if (!kSanitized) {
      EXPECT_LT(a.peak_kib, kMostPeakKib);
    }
  }
}

// Four columns of 2^32 - 2 nulls, each page one run, open at once when the
// budget has room for their rows: a run costs the same whatever its length.
TEST_F(ForgedProjects, NullRunsCostNothingPerRow) {
  const int64_t many = 4294967294;
  forge::Group g{many, {}};
  for (int i = 0; i < 4; ++i) g.chunks.push_back(forge::null_chunk(many));
  const forge::Field num{"n", formats::parquet::kTypeDouble};
  const std::string path = project_file(tt::temp_dir("forged_null_runs"), "nulls", forge::file({num, num, num, num}, {g}));
  Answer a = open_in_child(path, uint64_t{64} << 30, [&](const Table& t) -> std::string {
    if (t.row_count() != static_cast<uint64_t>(many) || t.col_count() != 4) return ": wrong size";
    return check_cells("nulls", t);
  });
  ASSERT_TRUE(a.answered) << "no answer within " << kAnswerSeconds << " s";
  EXPECT_EQ(a.text, "ok");
  if (!kSanitized) {
    EXPECT_LT(a.peak_kib, kMostPeakKib);
  }
}
