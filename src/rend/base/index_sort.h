#pragma once
// A stable merge sort of indices whose loops are bounded by the range alone,
// so it finishes and stays in bounds even when `before` is not a strict weak
// order (mixed numbers and texts). Where `before` is one, the result is the
// usual stable order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavlin::table {

// `Indices` is a vector of uint32_t (any allocator); the merge buffer is one
// more of the same kind.
template <class Indices, class Before>
void stable_sort_indices(Indices& idx, Before&& before) {
  const size_t n = idx.size();
  if (n < 2) return;
  constexpr size_t kRun = 16;
  for (size_t lo = 0; lo < n; lo += kRun) {
    size_t hi = lo + kRun < n ? lo + kRun : n;
    for (size_t i = lo + 1; i < hi; ++i) {
      uint32_t x = idx[i];
      size_t j = i;
      while (j > lo && before(x, idx[j - 1])) {
        idx[j] = idx[j - 1];
        --j;
      }
      idx[j] = x;
    }
  }
  Indices tmp(n);
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t a = lo, b = mid, o = lo;
      while (a < mid && b < hi) tmp[o++] = before(idx[b], idx[a]) ? idx[b++] : idx[a++];
      while (a < mid) tmp[o++] = idx[a++];
      while (b < hi) tmp[o++] = idx[b++];
    }
    idx.swap(tmp);
  }
}

}  // namespace tavlin::table
