#pragma once
// Worker threads that turn pieces of one sheet into cells, each piece into a
// GridBuilder of its own, kept in piece order and joined at the end. Shared by
// the xlsx and xlsb readers; the first failed piece stops the rest.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "workbook/grid_builder.h"

namespace tavlin::workbook {

struct SheetReadOptions {
  size_t block_bytes = size_t{4} << 20;  // bytes per piece for the worker threads
  size_t min_parallel_bytes = size_t{8} << 20;  // smaller sheets are read in one pass
  unsigned threads = 0;                  // 0: one per core
  bool* read_in_pieces = nullptr;        // set to whether the pieces gave the result
};

class PiecePool {
 public:
  // Parses one piece (its bytes and its place, 0 for the first) into the
  // grid; false when the piece does not parse cleanly.
  using Parse = std::function<bool(const std::string& piece, size_t seq, GridBuilder& grid)>;

  // Every piece's grid shares `bytes` for the budget.
  PiecePool(Parse parse, unsigned threads, std::atomic<uint64_t>* bytes);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  // Queues the next piece; waits while the queue is full.
  void submit(std::string piece);
  // An empty buffer for the next piece, reusing one the workers are done with.
  std::string take_buffer();
  bool failed();
  // Waits for every piece and appends their cells to `grid` in order; false
  // when any piece failed.
  bool finish(GridBuilder& grid);

 private:
  struct Piece {
    size_t seq;
    std::string bytes;
  };
  struct PieceResult {
    bool done = false;
    bool ok = false;
    GridBuilder grid;
  };
  void close();
  void run();

  Parse parse_;
  std::atomic<uint64_t>* bytes_;
  size_t max_queue_;  // pieces waiting, and spare buffers kept: one per worker bounds the bytes in flight
  std::mutex m_;
  std::condition_variable work_, space_;
  std::deque<Piece> queue_;
  std::deque<PieceResult> results_;
  std::vector<std::string> spare_;
  std::vector<std::thread> workers_;
  bool closed_ = false;
  bool failed_ = false;
  std::atomic<bool> failed_flag_{false};
};

}  // namespace tavlin::workbook
