#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "base/parallel.h"

using namespace tavlin;

TEST(ParallelFor, RunsEveryTaskOnceAndRethrows) {
  for (size_t tasks : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> hits(tasks);
    parallel_for(tasks, [&](size_t i) { hits[i]++; });
    for (size_t i = 0; i < tasks; ++i) EXPECT_EQ(hits[i].load(), 1) << tasks << " " << i;
  }
  EXPECT_THROW(parallel_for(100, [](size_t i) {
                 if (i == 37) throw std::runtime_error("task failed");
               }),
               std::runtime_error);
  std::atomic<int> ran{0};
  parallel_for(5, [&](size_t) { ran++; }, 1);  // one thread: the caller's
  EXPECT_EQ(ran.load(), 5);
}
