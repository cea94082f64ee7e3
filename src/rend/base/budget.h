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

// Tables of a loaded file's size the request processor may hold at once. Its
// fields share what did not change, so these are the table as loaded, a base
// changed by added columns or conversions, and the result shown (the view
// shares it with the filter or group result).
constexpr uint64_t kTableCopies = 3;
// What a column costs beyond its cells: its name in every copy and its member
// in each of the preview rows a reply carries.
constexpr uint64_t kColumnBytes = 1536;
// True when a loaded table of rows x cols fits the budget with every copy the
// processor may keep (each row also holds a vector header, about two cells).
bool table_fits(uint64_t rows, uint64_t cols);

}  // namespace tavlin::budget
