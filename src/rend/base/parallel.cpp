#include "base/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace tavlin {

size_t usable_cpus() {
  // The mask can hold more processors than cpu_set_t: grow until it fits.
  for (int n = CPU_SETSIZE; n <= (1 << 16); n *= 2) {
    cpu_set_t* set = CPU_ALLOC(n);
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(n);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return static_cast<size_t>(std::max(count, 1));
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace pool {
namespace {

constexpr size_t kMaxWorkers = 255;

// Detached threads taking jobs in the order they came. The pool is never
// destroyed: workers may still be waiting when the process ends.
class Pool {
 public:
  explicit Pool(size_t workers) : target_(workers) {}

  bool post(std::function<void()>& job) noexcept {
    if (target_ == 0) return false;
    std::unique_lock lock(mu_);
    if (started_ < target_) grow();
    if (started_ == 0) return false;
    try {
      jobs_.push_back(std::move(job));
    } catch (...) {
      return false;  // no memory for the queue: the caller runs it
    }
    lock.unlock();
    wake_.notify_one();
    return true;
  }

  size_t target() const { return target_; }
  size_t started() {
    std::lock_guard lock(mu_);
    return started_;
  }

  // Fork: the child has none of the parent's workers and may find mu_ held.
  void lock() { mu_.lock(); }
  void unlock() { mu_.unlock(); }

 private:
  // Starts the missing workers; any failure (no thread, no memory) leaves
  // fewer, and the next post tries again.
  void grow() {
    while (started_ < target_) {
      pthread_t thread;
      if (pthread_create(&thread, nullptr, &Pool::run, this) != 0) return;
      pthread_detach(thread);
      ++started_;
    }
  }

  static void* run(void* self) {
    auto& pool = *static_cast<Pool*>(self);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(pool.mu_);
        pool.wake_.wait(lock, [&] { return !pool.jobs_.empty(); });
        job = std::move(pool.jobs_.front());
        pool.jobs_.pop_front();
      }
      job();
    }
    return nullptr;
  }

  const size_t target_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  size_t started_ = 0;
};

std::atomic<Pool*> the_pool{nullptr};
std::mutex init_mu;

// Null when there was no memory for it: the callers then work alone.
Pool* instance() noexcept {
  if (Pool* p = the_pool.load(std::memory_order_acquire)) return p;
  std::lock_guard lock(init_mu);
  if (!the_pool.load()) {
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      pthread_atfork(
          [] {
            init_mu.lock();
            if (Pool* p = the_pool.load()) p->lock();
          },
          [] {
            if (Pool* p = the_pool.load()) p->unlock();
            init_mu.unlock();
          },
          [] {
            // None of the parent's workers lives here, and its lock stays
            // held: the child sizes and starts a pool of its own when it
            // needs one (the old one is left as it is).
            the_pool = nullptr;
            init_mu.unlock();
          });
    }
    the_pool = new (std::nothrow) Pool(std::min(usable_cpus() - 1, kMaxWorkers));
  }
  return the_pool.load();
}

}  // namespace

size_t workers() {
  Pool* p = instance();
  return p ? p->target() : 0;
}
size_t started() {
  Pool* p = instance();
  return p ? p->started() : 0;
}
bool post_function(std::function<void()>& job) noexcept {
  Pool* p = instance();
  return p && p->post(job);
}

}  // namespace pool

namespace {

// One parallel_for call, shared with the workers that help: a helper that
// comes late finds no index left and leaves without touching the body.
struct Batch {
  Batch(size_t n, const std::function<void(size_t)>& b) : tasks(n), body(&b) {}
  const size_t tasks;
  const std::function<void(size_t)>* body;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex error_mutex;
  std::exception_ptr error;

  void work() {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks;) {
      if (!stop.load(std::memory_order_relaxed)) {
        try {
          (*body)(i);
        } catch (...) {
          std::lock_guard lock(error_mutex);
          if (!error) error = std::current_exception();
          stop = true;
        }
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) done.notify_all();
    }
  }
};

}  // namespace

void parallel_for(size_t tasks, const std::function<void(size_t)>& body, size_t max_threads) {
  if (tasks == 0) return;
  const size_t helpers = std::min(tasks, parallel_threads(max_threads)) - 1;
  if (helpers == 0) {
    for (size_t i = 0; i < tasks; ++i) body(i);
    return;
  }
  std::shared_ptr<Batch> batch;
  try {
    batch = std::make_shared<Batch>(tasks, body);
  } catch (const std::bad_alloc&) {
    for (size_t i = 0; i < tasks; ++i) body(i);  // no memory to share the work
    return;
  }
  for (size_t h = 0; h < helpers; ++h)
    if (!pool::post([batch] { batch->work(); })) break;  // fewer helpers: the caller does the rest
  batch->work();
  for (size_t d; (d = batch->done.load(std::memory_order_acquire)) != tasks;) batch->done.wait(d);
  // Moved out: a worker may drop the last hold on the batch after we return,
  // and the exception must not be freed from there while we handle it.
  if (batch->error) std::rethrow_exception(std::exchange(batch->error, nullptr));
}

size_t parallel_threads(size_t max_threads) {
  return std::min(pool::workers() + 1, std::max<size_t>(1, max_threads));
}

}  // namespace tavlin
