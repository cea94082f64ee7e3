#pragma once
// Memory budget for sizes that come from input (used ranges, row counts, zip
// members, group and pivot results): check before allocating, fail clearly.
#include <cstdint>

namespace tavlin::budget {

// Bytes the engine may plan to use for one table or buffer: half of physical memory.
uint64_t max_bytes();
// Cells of 16 bytes (plus row overhead) that fit the byte budget.
uint64_t max_cells();
// True when rows x cols cells fit the budget (no overflow in the product).
bool cells_fit(uint64_t rows, uint64_t cols);

}  // namespace tavlin::budget
