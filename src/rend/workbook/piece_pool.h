#pragma once
// Pieces of one sheet turned into cells on the worker pool, each piece into a
// GridBuilder of its own, kept in piece order and joined at the end. Shared by
// the xlsx and xlsb readers; the first failed piece stops the rest.
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/ordered_pieces.h"
#include "base/parallel.h"
#include "workbook/grid_builder.h"

namespace tavlin::workbook {

struct SheetReadOptions {
  size_t block_bytes = size_t{4} << 20;  // bytes per piece for the worker threads
  size_t min_parallel_bytes = size_t{8} << 20;  // smaller sheets are read in one pass
  unsigned threads = 0;                  // 0: one per usable processor
  bool* read_in_pieces = nullptr;        // set to whether the pieces gave the result
};

// Reads a sheet of `member_size` bytes in pieces when it is large enough: `pieces(threads)`
// gives no answer, throws (but std::bad_alloc, which passes), or (when
// `retry_failures`) fails to have it read by `one_pass()` instead.
template <class Pieces, class OnePass>
Result<SheetGrid> read_pieces_or_one_pass(std::optional<uint64_t> member_size, const SheetReadOptions& options,
                                          bool retry_failures, Pieces&& pieces, OnePass&& one_pass) {
  unsigned threads = options.threads ? options.threads : static_cast<unsigned>(parallel_threads(256));
  if (options.read_in_pieces) *options.read_in_pieces = false;
  if (member_size && *member_size >= options.min_parallel_bytes && threads > 1) {
    std::optional<Result<SheetGrid>> r;
    try {
      r = pieces(threads);
    } catch (const std::bad_alloc&) {
      throw;  // out of memory: the one pass would need the same cells
    } catch (const std::exception&) {
      r.reset();  // no thread for the pieces: one pass instead
    }
    if (r && (!retry_failures || r->ok())) {
      if (options.read_in_pieces) *options.read_in_pieces = true;
      return std::move(*r);
    }
  }
  return one_pass();
}

// Pieces of one sheet parsed on the worker pool, each into a GridBuilder of
// its own; the grids are kept in piece order and joined at the end.
class PiecePool {
 public:
  // Parses one piece (its bytes and its place, 0 for the first) into the
  // grid; false when the piece does not parse cleanly.
  using Parse = std::function<bool(const std::string& piece, size_t seq, GridBuilder& grid)>;

  // Every piece's grid shares `bytes` for the budget. About `threads` pieces
  // are parsed at a time, and as many wait.
  PiecePool(Parse parse, unsigned threads, std::atomic<uint64_t>* bytes);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  // Hands in the next piece; waits while too many are not parsed yet.
  void submit(std::string piece);
  // An empty buffer for the next piece, reusing one the workers are done with.
  std::string take_buffer();
  bool failed();
  // Waits for every piece and appends their cells to `grid` in order; false
  // when any piece failed. Rethrows a piece's std::bad_alloc (a budget
  // refusal): reading the sheet again in one pass would only meet it again.
  bool finish(GridBuilder& grid);
  // Gives the sheet up: pieces not begun are skipped, those being parsed
  // waited for, and a refusal one of them met is rethrown as by finish().
  void abandon();

 private:
  struct Parsed {
    bool ok = false;
    GridBuilder grid;
  };

  void rethrow_refusal();

  Parse parse_;
  std::atomic<uint64_t>* bytes_;
  const size_t max_spare_;
  size_t seq_ = 0;
  std::mutex spare_mu_;
  std::vector<std::string> spare_;
  std::atomic<bool> failed_{false};
  std::mutex refusal_mu_;
  std::exception_ptr refusal_;  // the first piece's std::bad_alloc
  std::deque<GridBuilder> grids_;  // parsed pieces, in order
  OrderedPieces<Parsed> pieces_;
};

}  // namespace tavlin::workbook
