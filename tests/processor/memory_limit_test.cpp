// Requests under an address-space limit: each answers, ok or with a failure
// reply, and a failure leaves the state as it was. Run in forked children,
// since the limit holds for the whole process; not under AddressSanitizer,
// whose shadow memory needs far more address space than any limit here.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processor/request_helpers.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVLIN_NO_RLIMIT_AS 1
#endif

namespace tavlin::processor {
namespace {

using testing::ScopedDataHome;
namespace fs = std::filesystem;

// Address space the process holds now.
uint64_t address_space_now() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

class UnderLimit {
 public:
  explicit UnderLimit(uint64_t extra) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit lim = old_;
    lim.rlim_cur = address_space_now() + extra;
    setrlimit(RLIMIT_AS, &lim);
  }
  ~UnderLimit() { setrlimit(RLIMIT_AS, &old_); }

 private:
  rlimit old_{};
};

struct Files {
  std::string csv, small_csv, project, out_project, out_csv;
};

void write_csv(const std::string& path, size_t rows) {
  std::ofstream out(path);
  out << "id,city,category,amount,note\n";
  for (size_t i = 0; i < rows; ++i)
    out << i << ",city" << i % 97 << ",cat" << i % 7 << ',' << (i % 1000) * 0.25 << ",note number " << i * 31
        << '\n';
}

const char kGroup[] =
    R"({"apply_sql_builder":true,"group_by":["city","category"],"result_cols":[)"
    R"({"id":"1","agg":"Sum","column":"amount","name":""},{"id":"2","agg":"Distinct Count","column":"note","name":""}],)"
    R"("conditions":[],"having":[],"order_by":[],"total_column":false,"total_row":false})";

// One request under the limit. Returns a description of what went wrong,
// empty when the reply is clean and a failure left the state intact.
std::string check(Processor& p, const std::string& request, uint64_t extra, const std::string& expect_failure_file) {
  const std::string before = p.process(R"({"get_full_preview":true})");
  std::string reply;
  {
    UnderLimit limit(extra);
    reply = p.process(request);
  }
  JsonValue r;
  try {
    r = JsonValue::parse(reply);
  } catch (...) {
    return "reply is no JSON: " + reply.substr(0, 200);
  }
  if (!r.is_object() || !r.contains("status")) return "reply without status: " + reply.substr(0, 200);
  if (r["status"] == "ok") return "";
  if (!r.contains("message") || !r["message"].is_string() || r["message"].get<std::string>().empty())
    return "failure without message: " + reply.substr(0, 200);
  // Lack of memory is said as such, not as a fault of the compressor.
  if (r["message"].get<std::string>().find("Deflate compression failed") != std::string::npos)
    return "lack of memory reported as " + reply;
  if (p.process(R"({"get_full_preview":true})") != before) return "state changed by the failed request " + request;
  if (!expect_failure_file.empty() && fs::exists(expect_failure_file))
    return "a failed save left " + expect_failure_file;
  return "";
}

// Runs every request at the limit; 0 when all were clean. Failures are
// written to stderr, which the test shows.
int run_at(const Files& f, uint64_t extra) {
  Processor p;
  auto load = [&](const std::string& path) { return JsonValue{{"master_file", path}}.dump(); };
  if (JsonValue::parse(p.process(load(f.small_csv)))["status"] != "ok") return 90;
  std::vector<std::pair<std::string, std::string>> steps = {
      {load(f.csv), ""},
      {kGroup, ""},
      {R"({"get_full_preview":true})", ""},
      {JsonValue{{"save_tvl", f.out_project}}.dump(), f.out_project},
      {JsonValue{{"save_current_file", f.csv}, {"new_file_name", "out.csv"}, {"preview_view", "filtered"}}.dump(),
       f.out_csv},
      {JsonValue{{"open_tvl", f.project}}.dump(), ""},
  };
  int failed = 0;
  for (const auto& [request, file] : steps) {
    std::error_code ec;
    fs::remove(file, ec);
    std::string what = check(p, request, extra, file);
    if (!what.empty()) {
      std::fprintf(stderr, "at +%llu MiB: %s\n", static_cast<unsigned long long>(extra >> 20), what.c_str());
      ++failed;
    }
  }
  return failed;
}

TEST(MemoryLimit, EveryRequestAnswersCleanlyAndKeepsItsState) {
#ifdef TAVLIN_NO_RLIMIT_AS
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
  ScopedDataHome home;
  Files f;
  f.csv = home.dir() + "/orders.csv";
  f.small_csv = home.dir() + "/small.csv";
  f.project = home.dir() + "/orders.tvl";
  f.out_project = home.dir() + "/saved.tvl";
  f.out_csv = home.dir() + "/out.csv";
  write_csv(f.csv, 200000);
  write_csv(f.small_csv, 50);
  {
    Processor p;
    ASSERT_EQ(JsonValue::parse(p.process(JsonValue{{"master_file", f.csv}}.dump()))["status"], "ok");
    ASSERT_EQ(JsonValue::parse(p.process(JsonValue{{"save_tvl", f.project}}.dump()))["status"], "ok");
  }
  // From too little for the table to plenty; each limit in a child of its own.
  for (uint64_t mib : {8, 24, 48, 96, 192, 1024}) {
    pid_t pid = fork();
    if (pid == 0) _exit(run_at(f, mib << 20));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed at +" << mib << " MiB, signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "at +" << mib << " MiB";
  }
}

}  // namespace
}  // namespace tavlin::processor
