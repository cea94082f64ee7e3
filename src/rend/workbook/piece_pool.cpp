// Worker threads that parse pieces of a sheet, results kept in piece order.
#include "workbook/piece_pool.h"

namespace tavlin::workbook {

PiecePool::PiecePool(Parse parse, unsigned threads, std::atomic<uint64_t>* bytes)
    : parse_(std::move(parse)), bytes_(bytes), max_queue_(threads) {
  try {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
  } catch (...) {
    close();  // threads already started must end before the vector goes
    throw;
  }
}

PiecePool::~PiecePool() { close(); }

void PiecePool::submit(std::string piece) {
  std::unique_lock<std::mutex> lock(m_);
  space_.wait(lock, [&] { return queue_.size() < max_queue_ || failed_; });
  size_t seq = results_.size();
  results_.emplace_back();
  results_.back().grid = GridBuilder(bytes_);
  queue_.push_back({seq, std::move(piece)});
  work_.notify_one();
}

std::string PiecePool::take_buffer() {
  std::lock_guard<std::mutex> lock(m_);
  if (spare_.empty()) return std::string();
  std::string s = std::move(spare_.back());
  spare_.pop_back();
  return s;
}

bool PiecePool::failed() {
  std::lock_guard<std::mutex> lock(m_);
  return failed_;
}

bool PiecePool::finish(GridBuilder& grid) {
  close();
  if (failed_) return false;
  for (auto& r : results_) {
    if (!r.done || !r.ok) return false;
    grid.append(std::move(r.grid));
  }
  return true;
}

void PiecePool::close() {
  {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
  }
  work_.notify_all();
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

void PiecePool::run() {
  for (;;) {
    Piece piece;
    GridBuilder* grid;
    {
      std::unique_lock<std::mutex> lock(m_);
      work_.wait(lock, [&] { return !queue_.empty() || closed_; });
      if (queue_.empty()) return;
      piece = std::move(queue_.front());
      queue_.pop_front();
      grid = &results_[piece.seq].grid;  // deque: stable while others are added
      space_.notify_one();
    }
    bool ok = false;
    if (!failed_flag_.load(std::memory_order_relaxed)) {
      try {
        ok = parse_(piece.bytes, piece.seq, *grid);
      } catch (const std::exception&) {
        ok = false;
      }
    }
    piece.bytes.clear();
    std::lock_guard<std::mutex> lock(m_);
    if (spare_.size() < max_queue_) spare_.push_back(std::move(piece.bytes));
    results_[piece.seq].done = true;
    results_[piece.seq].ok = ok;
    if (!ok) {
      failed_ = true;
      failed_flag_.store(true, std::memory_order_relaxed);
      space_.notify_all();
    }
  }
}

}  // namespace tavlin::workbook
