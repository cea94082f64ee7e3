#pragma once
// Raw deflate of a large buffer on several threads: the data is cut into
// blocks, each compressed with the previous 32 KiB as its dictionary and ended
// with a sync flush, so the pieces joined in order form one deflate stream
// (still missing its final block, which ZipWriter::end_member adds).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/ordered_pieces.h"
#include "formats/byte_sink.h"

namespace tavlin::formats {

struct DeflatePiece {
  std::string_view original;
  std::string deflated;
};

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level,
                                                   size_t block_bytes = size_t{1} << 20);

// The same pieces for data that arrives bit by bit: each block is deflated on
// the worker pool as soon as it is full, while the caller produces the next,
// and the pieces are handed to `out` in order, on the caller's thread, with
// the CRC-32 and size of the data they hold. Joined, they are byte for byte
// what deflate_parallel gives for all the data at once. write() waits while
// too many blocks are in flight, so memory stays a few blocks. A block zlib
// has no memory for throws std::bad_alloc from write() or finish().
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
  struct Deflated {
    std::string bytes;
    uint32_t crc = 0;
    uint64_t original_size = 0;
    bool ok = false;
  };

  // Hands the block being filled to the workers; the next one starts with
  // its last 32 KiB as the dictionary.
  void submit();
  Status failed_status() const;

  const int level_;
  const size_t block_bytes_;
  Out out_;
  std::string filling_;  // the previous 32 KiB (none for the first block), then the block's own bytes
  size_t dict_ = 0;
  uint64_t total_ = 0;
  bool finished_ = false;
  std::unique_ptr<AppError> error_;
  std::unique_ptr<OrderedPieces<Deflated>> pieces_;
};

}  // namespace tavlin::formats
