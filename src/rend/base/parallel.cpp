#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavlin {

void parallel_for(size_t tasks, const std::function<void(size_t)>& body, size_t max_threads) {
  if (tasks == 0) return;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::mutex error_mutex;
  auto work = [&] {
    for (size_t i; !stop && (i = next.fetch_add(1)) < tasks;) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!error) error = std::current_exception();
        stop = true;
      }
    }
  };
  size_t threads = std::min(tasks, parallel_threads(max_threads));
  std::vector<std::thread> pool;
  try {
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than hoped: the calling thread does the rest.
  }
  work();
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

size_t parallel_threads(size_t max_threads) {
  return std::min(std::max<size_t>(1, std::thread::hardware_concurrency()), std::max<size_t>(1, max_threads));
}

}  // namespace tavlin
