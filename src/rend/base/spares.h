#pragma once
// Spent buffers kept for the next pieces of work to fill: a large buffer is
// reused from the heap instead of being mapped and faulted in afresh.
// Any thread may take or give.
#include <memory>
#include <mutex>
#include <vector>

namespace tavlin {

template <class Buffer>
class Spares {
 public:
  // A spare buffer, emptied, or a new one.
  std::unique_ptr<Buffer> take() {
    std::lock_guard lock(mu_);
    if (free_.empty()) return std::make_unique<Buffer>();
    auto b = std::move(free_.back());
    free_.pop_back();
    b->clear();
    return b;
  }
  void give(std::unique_ptr<Buffer> b) {
    std::lock_guard lock(mu_);
    free_.push_back(std::move(b));
  }

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<Buffer>> free_;
};

}  // namespace tavlin
