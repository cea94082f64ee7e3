#pragma once
// Runs independent tasks on a few threads (the calling thread included).
// Tasks are taken in index order; the first exception a task throws is
// rethrown on the calling thread after every thread has stopped.
#include <cstddef>
#include <functional>

namespace tavlin {

// Threads used: min(tasks, hardware threads, max_threads); at least one.
void parallel_for(size_t tasks, const std::function<void(size_t)>& body, size_t max_threads = 8);

// The threads parallel_for would use for that many tasks or more.
size_t parallel_threads(size_t max_threads = 8);

}  // namespace tavlin
