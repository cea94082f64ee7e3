#include "base/budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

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
std::atomic<uint64_t> g_held{0};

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

uint64_t held_bytes() { return g_held.load(std::memory_order_relaxed); }

uint64_t free_bytes() {
  const uint64_t max = max_bytes(), held = held_bytes();
  return held < max ? max - held : 0;
}

bool fits_beside_held(uint64_t bytes) { return bytes <= free_bytes(); }

Hold::Hold(uint64_t bytes) : bytes_(bytes) { g_held.fetch_add(bytes, std::memory_order_relaxed); }

Hold::~Hold() { g_held.fetch_sub(bytes_, std::memory_order_relaxed); }

Hold& Hold::operator=(Hold&& o) noexcept {
  if (this != &o) {
    g_held.fetch_sub(bytes_, std::memory_order_relaxed);
    bytes_ = o.bytes_;
    o.bytes_ = 0;
  }
  return *this;
}

std::optional<Hold> Hold::take(uint64_t bytes) {
  // Checked and counted in one step, so two takers cannot both pass on the same room.
  const uint64_t max = max_bytes();
  uint64_t held = g_held.load(std::memory_order_relaxed);
  do {
    if (held > max || bytes > max - held) return std::nullopt;
  } while (!g_held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
  Hold h;
  h.bytes_ = bytes;
  return h;
}

ScopedLimit::ScopedLimit(uint64_t bytes) : previous_(g_limit.exchange(bytes == 0 ? 1 : bytes)) {}

ScopedLimit::~ScopedLimit() { g_limit.store(previous_); }

}  // namespace tavlin::budget
