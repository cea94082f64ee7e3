#include "base/budget.h"

#include <unistd.h>

namespace tavlin::budget {

uint64_t max_bytes() {
  static const uint64_t bytes = [] {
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
  if (__builtin_mul_overflow(rows, cols, &n)) return false;
  return n <= max_cells();
}

bool table_fits(uint64_t rows, uint64_t cols) {
  uint64_t all_rows = 0, width = 0, cells = 0, column_bytes = 0;
  if (__builtin_mul_overflow(rows, kTableCopies, &all_rows) || __builtin_add_overflow(cols, 2, &width) ||
      __builtin_mul_overflow(all_rows, width, &cells) || cells > max_cells() ||
      __builtin_mul_overflow(cols, kColumnBytes, &column_bytes))
    return false;
  const uint64_t cell_bytes = cells * 24;  // as max_cells() counts a cell
  return column_bytes <= max_bytes() && cell_bytes <= max_bytes() - column_bytes;
}

}  // namespace tavlin::budget
