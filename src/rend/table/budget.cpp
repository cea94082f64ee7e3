/*
 * Derives the planning limits from half of physical memory, measured once per process.
 */
#include "table/budget.h"

#include <unistd.h>

namespace tavlin::budget {

uint64_t max_bytes() {
  static const uint64_t bytes = [] {
    // sysconf gives -1 on failure; 4 GiB is then assumed, for a budget of 2 GiB.
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    uint64_t phys = (pages > 0 && page > 0) ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page)
                                            : (uint64_t{4} << 30);
    return phys / 2;
  }();
  return bytes;
}

uint64_t max_cells() { return max_bytes() / 24; }

bool cells_fit(uint64_t rows, uint64_t cols) {
  uint64_t n = 0;
  // A wrapped product could look small enough, so overflow means no fit.
  if (__builtin_mul_overflow(rows, cols, &n)) return false;
  return n <= max_cells();
}

}  // namespace tavlin::budget
