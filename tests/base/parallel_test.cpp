/*
 * Exercises parallel_for, its worker pool and OrderedPieces under real threads. The loop tests
 * count task runs and compare pool::started() before and after nested calls. Tests that change the
 * processor mask do so in a forked child, which reports through its exit code, so the test process
 * keeps its own mask. The OrderedPieces tests record what the take callback receives and compare
 * it with the order of submission, including after a refusal and an exception.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/ordered_pieces.h"
#include "base/parallel.h"

using namespace tavlin;

namespace {

// Runs `check` in a forked child and returns its exit code (0: passed).
template <class Check>
int in_child(Check check) {
  // The child leaves with _exit, so it runs none of the exit handlers it inherited and does not
  // flush copied stdio buffers. A child ended by a signal yields 100, apart from the codes 0 to 3
  // that the checks return.
  pid_t pid = fork();
  if (pid == 0) _exit(check());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Picks the first n processors from those the process may already use, and returns false when
// there are fewer than n.
bool pin_to_cpus(size_t n) {
  cpu_set_t now, want;
  CPU_ZERO(&want);
  if (sched_getaffinity(0, sizeof now, &now) != 0) return false;
  size_t taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < n; ++c)
    if (CPU_ISSET(c, &now)) CPU_SET(c, &want), ++taken;
  return taken == n && sched_setaffinity(0, sizeof want, &want) == 0;
}

}  // namespace

TEST(ParallelFor, RunsEveryTaskOnceAndRethrows) {
  for (size_t tasks : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> hits(tasks);
    parallel_for(tasks, [&](size_t i) { hits[i]++; });
    // One counter per index shows both a skipped task and one run twice, which a single total
    // could hide.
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

TEST(ParallelFor, StartsItsThreadsOnceAndNestsWithoutWaiting) {
  for (int call = 0; call < 50; ++call) parallel_for(64, [](size_t) {});
  // The 50 loops above give the pool occasion to start its threads; the nested loops below, 32
  // times 100 or 3200 inner tasks, must not raise this figure.
  const size_t started = pool::started();
  EXPECT_LE(started, pool::workers());
  // Every task of the outer loop runs an inner loop, from the workers too.
  std::atomic<size_t> inner{0};
  parallel_for(32, [&](size_t) { parallel_for(100, [&](size_t) { inner++; }); });
  EXPECT_EQ(inner.load(), 3200u);
  EXPECT_EQ(pool::started(), started);
}

TEST(ParallelFor, ThreadsFollowTheAffinityMask) {
  const size_t cpus = usable_cpus();
  ASSERT_GE(cpus, 1u);
  EXPECT_LE(cpus, static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency())));
  // Pinned to one processor, a process starts no worker and runs every task
  // on the calling thread.
  EXPECT_EQ(in_child([] {
              // Each exit code names the stage that failed: 1 for the pinning, 2 for the thread
              // counts, 3 for work that left the calling thread or started a worker.
              if (!pin_to_cpus(1) || usable_cpus() != 1) return 1;
              if (pool::workers() != 0 || parallel_threads() != 1) return 2;
              std::set<std::thread::id> ids;
              std::mutex mu;
              parallel_for(100, [&](size_t) {
                std::lock_guard lock(mu);
                ids.insert(std::this_thread::get_id());
              });
              OrderedPieces<int> pieces(4, [](int&) { return true; });
              for (int i = 0; i < 10; ++i) pieces.submit([] { return 1; });
              pieces.finish();
              if (ids.size() != 1 || pool::started() != 0) return 3;
              return 0;
            }),
            0);
  if (cpus >= 2) {
    EXPECT_EQ(in_child([] {
                if (!pin_to_cpus(2)) return 1;
                // The calling thread works too, so two processors mean one worker and two threads.
                return pool::workers() == 1 && parallel_threads() == 2 ? 0 : 2;
              }),
              0);
  }
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked after threads started";
#endif
  // A child forked after the pool started gets working pools of its own.
  parallel_for(16, [](size_t) {});
  // Fork copies only the calling thread, so the parent's workers do not exist in the child and
  // cannot serve this loop.
  EXPECT_EQ(in_child([] {
              std::atomic<int> n{0};
              parallel_for(1000, [&](size_t) { n++; });
              return n == 1000 ? 0 : 1;
            }),
            0);
}

TEST(OrderedPieces, TakesInOrderWithABoundInFlight) {
  constexpr size_t kMax = 5;
  std::atomic<size_t> in_flight{0}, most{0};
  std::vector<int> taken;
  OrderedPieces<int> pieces(kMax, [&](int& v) {
    taken.push_back(v);
    in_flight--;
    return true;
  });
  for (int i = 0; i < 200; ++i) {
    size_t now = ++in_flight;
    // Raises most to now if it is larger. A failed exchange reloads m with the current value, and
    // the loop compares again.
    for (size_t m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    ASSERT_TRUE(pieces.submit([i] {
      // The uneven delays let pieces finish out of order: piece 2 sleeps 238 microseconds and
      // piece 3 only 57, yet 2 must be taken first.
      std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 300));
      return i;
    }));
  }
  ASSERT_TRUE(pieces.finish());
  ASSERT_EQ(taken.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(taken[i], i);
  EXPECT_LE(most.load(), kMax + 1);  // counted just before the submit that waits for room
}

TEST(OrderedPieces, StopsAtTheFirstFailureInOrder) {
  // take() refusing stops the rest.
  std::vector<int> taken;
  OrderedPieces<int> refusing(3, [&](int& v) {
    taken.push_back(v);
    return v < 4;
  });
  int submitted = 0;
  for (int i = 0; i < 50 && refusing.submit([i] { return i; }); ++i) ++submitted;
  EXPECT_FALSE(refusing.finish());
  // The refused value 4 is in the list because the callback records it before returning false.
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_LT(submitted, 50);

  // A piece that throws: the pieces before it are taken, then its exception.
  taken.clear();
  std::atomic<int> made{0};
  auto run = [&] {
    OrderedPieces<int> pieces(4, [&](int& v) {
      taken.push_back(v);
      return true;
    });
    for (int i = 0; i < 100; ++i)
      pieces.submit([&made, i]() -> int {
        made++;
        if (i == 10) throw std::length_error("piece 10");
        return i;
      });
    pieces.finish();
  };
  // The whole run is wrapped, so the exception may come out of either a submit or finish.
  EXPECT_THROW(run(), std::length_error);
  ASSERT_EQ(taken.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(taken[i], i);
  // Fewer than 100 made shows that the failure at piece 10 kept some later pieces from running.
  EXPECT_LT(made.load(), 100);
}

TEST(OrderedPieces, WorksFromInsideWorkers) {
  // Every task of a parallel loop hands pieces in: with all workers busy,
  // each caller makes its own pieces.
  std::vector<std::vector<size_t>> got(16);
  parallel_for(16, [&](size_t t) {
    OrderedPieces<size_t> pieces(2, [&](size_t& v) {
      // Each task writes only to its own vector, so the outer loop needs no lock here.
      got[t].push_back(v);
      return true;
    });
    for (size_t i = 0; i < 100; ++i) pieces.submit([i, t] { return t * 1000 + i; });
    pieces.finish();
  });
  for (size_t t = 0; t < 16; ++t) {
    ASSERT_EQ(got[t].size(), 100u);
    // The value carries its task: piece 7 of task 3 is 3007, so a piece handed to the wrong task
    // would show.
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(got[t][i], t * 1000 + i);
  }
}
