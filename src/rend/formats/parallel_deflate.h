#pragma once
// Raw deflate of a large buffer on several threads: the data is cut into
// blocks, each compressed with the previous 32 KiB as its dictionary and ended
// with a sync flush, so the pieces joined in order form one deflate stream
// (still missing its final block, which ZipWriter::end_member adds).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/app_error.h"
#include "formats/byte_sink.h"

namespace tavlin::formats {

struct DeflatePiece {
  std::string_view original;
  std::string deflated;
};

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level,
                                                   size_t block_bytes = size_t{1} << 20);

// The same pieces for data that arrives bit by bit: each block is deflated on
// a worker thread as soon as it is full, while the caller produces the next,
// and the pieces are handed to `out` in order (from whichever thread), with
// the CRC-32 and size of the data they hold. Joined, they are byte for byte
// what deflate_parallel gives for all the data at once. write() waits while
// too many blocks are in flight, so memory stays a few blocks.
//
//   DeflateStream z(level, [&](std::string_view piece, uint32_t crc, uint64_t n) { ... });
//   z.write(bytes)...; z.finish();
class DeflateStream final : public ByteSink {
 public:
  using Out = std::function<Status(std::string_view deflated, uint32_t crc, uint64_t original_size)>;

  DeflateStream(int level, Out out, size_t block_bytes = size_t{1} << 20);
  ~DeflateStream() override;
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // Fails with the first error of a block or of `out`; after one, every call fails.
  Status write(std::string_view data) override;
  // Deflates what is left and waits until every piece went out.
  Status finish();
  // Bytes written so far.
  uint64_t size() const override { return total_; }
  // Bytes already handed to the workers cannot change.
  Status write_at(uint64_t offset, std::string_view bytes) override;

 private:
  struct Block {
    std::string data;  // the previous 32 KiB (none for the first block), then the block's own bytes
    size_t dict = 0;
    std::string deflated;
    uint32_t crc = 0;
    bool done = false;
  };

  void submit();
  // Deflates queued blocks and emits those next in line; a worker waits for
  // more, the caller (when no worker could start) returns once none is left.
  void work(bool wait);
  void start_workers();
  void stop_workers();
  Status failed_status();

  const int level_;
  const size_t block_bytes_;
  Out out_;
  std::unique_ptr<Block> filling_;
  uint64_t total_ = 0;
  bool started_ = false;

  std::mutex mu_;
  std::condition_variable wake_;  // workers: a block to deflate, or stop
  std::condition_variable room_;  // the writer: a block went out
  std::deque<Block*> queued_;     // to deflate, oldest first
  std::deque<std::unique_ptr<Block>> order_;  // in flight, in stream order
  std::vector<std::thread> workers_;
  bool emitting_ = false, stopping_ = false, finished_ = false;
  std::unique_ptr<AppError> error_;
  std::exception_ptr exception_;
};

}  // namespace tavlin::formats
