#include "base/budget.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace tavlin::budget {
namespace {

// Half of physical memory, or of the address space the process may map when
// that is limited (allocations past it fail, so they must be refused first).
uint64_t physical_half() {
  static const uint64_t bytes = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    uint64_t phys = (pages > 0 && page > 0) ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page)
                                            : (uint64_t{4} << 30);
    struct rlimit as {};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && as.rlim_cur < phys)
      phys = static_cast<uint64_t>(as.rlim_cur);
    return phys / 2;
  }();
  return bytes;
}

std::atomic<uint64_t> g_limit{0};  // 0: physical_half()

std::atomic<uint64_t> g_refusals{0};
std::atomic<uint64_t> g_refused_count{0};

void record_refusal(uint64_t would_count) noexcept {
  g_refused_count.store(would_count, std::memory_order_relaxed);
  g_refusals.fetch_add(1, std::memory_order_release);
}

}  // namespace

uint64_t max_bytes() {
  uint64_t limit = g_limit.load(std::memory_order_relaxed);
  return limit != 0 ? limit : physical_half();
}

uint64_t max_cells() { return max_bytes() / 24; }

bool cells_fit(uint64_t rows, uint64_t cols) {
  uint64_t n = 0;
  if (__builtin_mul_overflow(rows, cols, &n)) return false;
  return n <= max_cells();
}

uint64_t table_bytes(uint64_t rows, uint64_t cols) {
  uint64_t row = 0, all = 0, names = 0;
  if (__builtin_mul_overflow(cols, kCellBytes, &row) || __builtin_add_overflow(row, kRowBytes, &row) ||
      __builtin_mul_overflow(rows, row, &all) || __builtin_mul_overflow(cols, kColumnBytes, &names) ||
      __builtin_add_overflow(all, names, &all))
    return UINT64_MAX;
  return all;
}

uint64_t stored_table_bytes(uint64_t rows, uint64_t cells, uint64_t cols) {
  uint64_t all = 0, heads = 0, names = 0;
  if (__builtin_mul_overflow(cells, kCellBytes, &all) || __builtin_mul_overflow(rows, kRowBytes, &heads) ||
      __builtin_add_overflow(all, heads, &all) || __builtin_mul_overflow(cols, kColumnBytes, &names) ||
      __builtin_add_overflow(all, names, &all))
    return UINT64_MAX;
  return all;
}

bool table_fits(uint64_t rows, uint64_t cols) { return table_bytes(rows, cols) <= max_bytes(); }

namespace {

// Signed: a thread may free what another allocated, so its batch can go
// below zero; the sum over threads and the total never does for long.
std::atomic<int64_t> g_counted{0};

// A thread's allocations and frees not yet added to the total.
struct Pending {
  int64_t bytes = 0;
  ~Pending() {
    if (bytes != 0) g_counted.fetch_add(bytes, std::memory_order_relaxed);
  }
};
thread_local Pending t_pending;

}  // namespace

int64_t counted_bytes() { return g_counted.load(std::memory_order_relaxed) + t_pending.bytes; }

uint64_t free_bytes() {
  const int64_t counted = counted_bytes();
  const uint64_t max = max_bytes();
  if (counted <= 0) return max;
  return static_cast<uint64_t>(counted) < max ? max - static_cast<uint64_t>(counted) : 0;
}

bool fits_beside_counted(uint64_t bytes) { return bytes <= free_bytes(); }

void charge(uint64_t bytes) {
  const uint64_t max = max_bytes();
  if (bytes > max) {
    note_refusal(bytes);
    throw std::bad_alloc();
  }
  Pending& p = t_pending;
  const int64_t n = static_cast<int64_t>(bytes);
  // Small allocations are added a batch at a time: one shared counter
  // touched per allocation would slow loads that allocate on every core.
  if (p.bytes + n < static_cast<int64_t>(kBatchBytes)) {
    p.bytes += n;
    return;
  }
  const int64_t add = p.bytes + n;
  p.bytes = 0;
  const int64_t now = g_counted.fetch_add(add, std::memory_order_relaxed) + add;
  if (now > static_cast<int64_t>(max)) {
    g_counted.fetch_sub(n, std::memory_order_relaxed);
    record_refusal(static_cast<uint64_t>(now));
    throw std::bad_alloc();
  }
}

void release(uint64_t bytes) noexcept {
  Pending& p = t_pending;
  p.bytes -= static_cast<int64_t>(bytes);
  if (p.bytes <= -static_cast<int64_t>(kBatchBytes)) {
    g_counted.fetch_add(p.bytes, std::memory_order_relaxed);
    p.bytes = 0;
  }
}

Refusal last_refusal() {
  Refusal r;
  r.serial = g_refusals.load(std::memory_order_acquire);
  r.would_count = g_refused_count.load(std::memory_order_relaxed);
  return r;
}

void note_refusal(uint64_t bytes) noexcept {
  const int64_t counted = counted_bytes();
  uint64_t would = counted > 0 ? static_cast<uint64_t>(counted) : 0;
  if (__builtin_add_overflow(would, bytes, &would)) would = UINT64_MAX;
  record_refusal(would);
}

bool refused_for_held_memory(const Refusal& before, int64_t held) {
  const Refusal now = last_refusal();
  if (now.serial == before.serial) return false;
  const uint64_t base = held > 0 ? static_cast<uint64_t>(held) : 0;
  const uint64_t needed = now.would_count > base ? now.would_count - base : 0;
  return needed <= max_bytes();
}

void return_free_heap() noexcept {
  // Trimming walks the heap's free blocks: worth it only when they add up.
  const uint64_t worth = std::min<uint64_t>(uint64_t{64} << 20, max_bytes() / 16);
  const struct mallinfo2 info = mallinfo2();
  if (info.fordblks >= worth) malloc_trim(0);
}

ScopedLimit::ScopedLimit(uint64_t bytes) : previous_(g_limit.exchange(bytes == 0 ? 1 : bytes)) {}

ScopedLimit::~ScopedLimit() { g_limit.store(previous_); }

}  // namespace tavlin::budget
