#pragma once
// Memory budget for sizes that come from input (used ranges, row counts, zip
// members, group and pivot results): check before allocating, fail clearly.
// Tables the request processor keeps are counted while they are held, so a
// new table or copy is checked against what is really left.
#include <cstdint>
#include <optional>

namespace tavlin::budget {

// Bytes the engine may plan to use at once: half of physical memory.
uint64_t max_bytes();
// Cells of 16 bytes (plus row overhead) that fit the byte budget.
uint64_t max_cells();
// True when rows x cols cells fit the budget (no overflow in the product).
bool cells_fit(uint64_t rows, uint64_t cols);

// An upper estimate of what a table costs before it is built: every cell
// stored whole (16 bytes), 40 bytes a row, and per column its name in the
// table and its member in each of the preview rows a reply carries. A built
// table is charged what its columns really hold, mostly far less. Texts
// longer than a cell are extra (copies of a table share them).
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

// Bytes counted by the holds alive now.
uint64_t held_bytes();
// What the budget has left beside them.
uint64_t free_bytes();
// True when that many more bytes fit beside what is held.
bool fits_beside_held(uint64_t bytes);

// Bytes counted as held while the hold lives (a table kept between requests).
class Hold {
 public:
  Hold() = default;
  // Counts memory that is already allocated, whether or not it fits.
  explicit Hold(uint64_t bytes);
  ~Hold();
  Hold(Hold&& o) noexcept : bytes_(o.bytes_) { o.bytes_ = 0; }
  Hold& operator=(Hold&& o) noexcept;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // A hold of memory about to be allocated, or nothing when it does not fit
  // beside what is held.
  static std::optional<Hold> take(uint64_t bytes);
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// For tests: the budget is `bytes` while this lives (nothing is held by the
// process when it starts or ends).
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
