#pragma once
// One pool of worker threads for the whole process, started on first use and
// sized from the processors the process may run on. parallel_for runs
// independent tasks on it, the calling thread included; OrderedPieces
// (base/ordered_pieces.h) hands pieces of work to it and takes the results
// back in order.
#include <cstddef>
#include <functional>
#include <utility>

namespace tavlin {

// Cells a task of a pass over a table's columns takes, about: a run of short
// columns goes to one task, as waking a worker for each costs more than it
// does.
inline constexpr size_t kTaskCells = 32768;

// Runs body(i) for every i < tasks. Tasks are taken in index order; the first
// exception a task throws is rethrown on the calling thread once no task runs
// any more. Threads used: min(tasks, parallel_threads(max_threads)). The
// caller works too and can finish alone, so calling it from inside a task
// (or from a pool worker) never waits on a busy pool.
void parallel_for(size_t tasks, const std::function<void(size_t)>& body, size_t max_threads = 8);

// The threads parallel_for would use for that many tasks or more: the calling
// one and the pool's workers, at most max_threads; at least one.
size_t parallel_threads(size_t max_threads = 8);

// Processors this process may run on now (its affinity mask); at least one.
size_t usable_cpus();

namespace pool {

// Workers the pool has (or will start on first use): one fewer than the
// usable processors, the caller being the last one; none on one processor.
size_t workers();

// Worker threads started so far in this process.
size_t started();

// Queues `job` for a worker. False when there is none or the queue cannot
// take it: the caller then runs the job itself. A job must not throw.
bool post_function(std::function<void()>& job) noexcept;

// The same for any callable: wrapping it may need memory, and a failure there
// is one more reason to answer false.
template <class Job>
bool post(Job&& job) noexcept {
  std::function<void()> f;
  try {
    f = std::forward<Job>(job);
  } catch (...) {
    return false;
  }
  return post_function(f);
}

}  // namespace pool

}  // namespace tavlin
