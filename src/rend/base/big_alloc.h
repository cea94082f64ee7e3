#pragma once
// Allocator for the large buffers a table's columns live in. A buffer of 4
// MiB or more comes straight from the system and goes back to it when freed,
// so a table built from pieces does not keep the freed pieces' memory beside
// it, and asks for huge pages, which cuts the page faults of filling it.
// Smaller buffers come from the heap. Under AddressSanitizer all come from the
// heap, so its checks cover them. Every buffer is counted against the memory
// budget: one that does not fit throws std::bad_alloc.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/budget.h"

namespace tavlin {

template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) {}  // NOLINT: allocators convert

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    budget::charge(bytes);
    if (!from_system(bytes)) {
      try {
        return static_cast<T*>(::operator new(bytes));
      } catch (...) {
        budget::release(bytes);
        budget::note_refusal(bytes);
        throw;
      }
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      budget::release(bytes);
      budget::note_refusal(bytes);
      throw std::bad_alloc();
    }
    if (bytes >= kHugeBytes) ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: failure changes nothing
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (from_system(bytes)) ::munmap(p, bytes);
    else ::operator delete(p);
    budget::release(bytes);
  }
  template <class U>
  bool operator==(const BigAllocator<U>&) const {
    return true;
  }

 private:
  static constexpr size_t kSystemBytes = size_t{4} << 20;
  static constexpr size_t kHugeBytes = size_t{4} << 20;
  static bool from_system(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return false;
#else
    return bytes >= kSystemBytes;
#endif
  }
};

// Working memory a request builds beside the tables (orders, masks, group
// ids, per-group buffers): counted like the tables, so a request that would
// pass the budget is refused before it allocates.
template <class T>
using CountedVector = std::vector<T, BigAllocator<T>>;
using CountedText = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;

}  // namespace tavlin
