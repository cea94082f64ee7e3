#pragma once
// Loading a large file builds column pieces on every core at once.
// glibc grows each thread's heap a page at a time (one mprotect each), and the
// threads then stall one another; a larger step keeps them working.
#include <malloc.h>

namespace tavlin::app {

inline void tune_heap_growth() {
#ifdef M_TOP_PAD
  mallopt(M_TOP_PAD, 32 << 20);
#endif
}

}  // namespace tavlin::app
