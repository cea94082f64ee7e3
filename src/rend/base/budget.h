#pragma once
// Memory budget. Tables' memory (the buffers of columns and dictionaries, and
// texts longer than a cell) is counted where it is allocated; an allocation
// that would take the count past the budget throws std::bad_alloc, which a
// request answers as out of memory with its earlier state intact. Readers
// also check sizes that come from input (used ranges, zip members, group and
// pivot results) before allocating, so that a file that surely cannot fit is
// refused before it is read.
#include <cstdint>

namespace tavlin::budget {

// Bytes the engine may count at once: half of physical memory.
uint64_t max_bytes();
// Cells of 16 bytes (plus row overhead) that fit the byte budget.
uint64_t max_cells();
// True when rows x cols cells fit the budget (no overflow in the product).
bool cells_fit(uint64_t rows, uint64_t cols);

// An upper estimate of a table read as rows before it is built: every cell
// stored whole (16 bytes), 40 bytes a row, and per column its name in the
// table and its member in each of the preview rows a reply carries.
constexpr uint64_t kCellBytes = 16;
constexpr uint64_t kRowBytes = 40;
constexpr uint64_t kColumnBytes = 1536;
// Bytes of one table of rows x cols; UINT64_MAX when that overflows.
uint64_t table_bytes(uint64_t rows, uint64_t cols);
// The same for a table whose rows store `cells` cells in all (a row may stop
// before its last column); UINT64_MAX when that overflows.
uint64_t stored_table_bytes(uint64_t rows, uint64_t cells, uint64_t cols);
// True when one table of rows x cols fits the budget on its own.
bool table_fits(uint64_t rows, uint64_t cols);

// Bytes counted now. Each thread adds its small allocations in batches: the
// figure holds the calling thread's exactly, and may lag the truth by up to
// kBatchBytes for each other thread either way (so it may read below zero
// when little is held).
int64_t counted_bytes();
constexpr uint64_t kBatchBytes = 64 << 10;
// What the budget has left beside them.
uint64_t free_bytes();
// True when that many more bytes fit beside what is counted.
bool fits_beside_counted(uint64_t bytes);

// Counts `bytes` about to be allocated, or throws std::bad_alloc, counting
// nothing, when they do not fit beside what is counted.
void charge(uint64_t bytes);
// Counts `bytes` freed.
void release(uint64_t bytes) noexcept;

// For tests: the budget is `bytes` while this lives.
class ScopedLimit {
 public:
  explicit ScopedLimit(uint64_t bytes);
  ~ScopedLimit();
  ScopedLimit(const ScopedLimit&) = delete;
  ScopedLimit& operator=(const ScopedLimit&) = delete;

 private:
  uint64_t previous_;
};

}  // namespace tavlin::budget
