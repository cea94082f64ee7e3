#pragma once
// Memory budget: one count of the bytes the engine holds, checked where they
// are allocated.
//
// Counted: the buffers of columns and dictionaries and their build indexes,
// texts longer than a cell (table/cell.cpp), and a request's working memory
// that grows with the rows or the result: sort orders and keys, filter masks,
// group ids, per-group aggregate buffers (through BigAllocator and
// CountedVector, base/big_alloc.h), and a workbook sheet's grid of rows (a
// Held count). A charge that would take the count past the budget throws
// std::bad_alloc, which a request answers "Out of memory" with its earlier
// state intact.
//
// Not counted, and bounded by something other than the budget: the request
// and reply texts and the preview rows (a page), column names and other
// per-column or per-request objects, nested JSON cells, buffers a reader
// bounds by its own limits (zip members, pages), thread stacks, and what the
// heap keeps of freed blocks (return_free_heap gives that back).
//
// One estimate remains, for refusing an input before reading it: a reader
// that knows its shape (a sheet's used range, a text file's rows, a group's
// row count) compares the estimate below with the whole budget, so that a
// file that surely cannot fit is refused at once; anything it lets through is
// stopped by the count.
#include <cstdint>

namespace tavlin::budget {

// Bytes the engine may count at once: half of physical memory.
uint64_t max_bytes();

// --- The count ---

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

// Bytes counted for memory that lives as long as this does (a sheet's grid
// of rows, which is no counted buffer); released when it goes.
class Held {
 public:
  Held() = default;
  ~Held() { release(bytes_); }
  Held(Held&& o) noexcept : bytes_(o.bytes_) { o.bytes_ = 0; }
  Held& operator=(Held&& o) noexcept {
    if (this != &o) {
      release(bytes_);
      bytes_ = o.bytes_;
      o.bytes_ = 0;
    }
    return *this;
  }
  // Charges `bytes` more (throws std::bad_alloc as charge does).
  void add(uint64_t bytes) {
    charge(bytes);
    bytes_ += bytes;
  }
  // Takes over what `o` holds.
  void take(Held& o) noexcept {
    bytes_ += o.bytes_;
    o.bytes_ = 0;
  }
  void clear() noexcept {
    release(bytes_);
    bytes_ = 0;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// The last refusal: a charge the count refused, or an allocation the system
// refused after it was counted (note_refusal). `serial` grows with each one
// (0: none yet); `would_count` is what the count would have reached.
struct Refusal {
  uint64_t serial = 0;
  uint64_t would_count = 0;
};
Refusal last_refusal();
void note_refusal(uint64_t bytes) noexcept;
// True when a refusal after `before` came from memory already held: what the
// work since then needed (beyond `held`, the count when it began) fits the
// whole budget. A refusal that asked for more than the budget blames the input.
bool refused_for_held_memory(const Refusal& before, int64_t held);

// Gives the pages of freed heap blocks back to the system when the heap keeps
// many. Called after requests: texts of dropped columns are heap blocks, and
// later column buffers are fresh mappings that would not reuse those pages.
void return_free_heap() noexcept;

// --- The estimate (before reading only) ---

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
