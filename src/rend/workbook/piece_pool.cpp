// Pieces of a sheet parsed on the worker pool, results kept in piece order.
#include "workbook/piece_pool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace tavlin::workbook {

PiecePool::PiecePool(Parse parse, unsigned threads, std::atomic<uint64_t>* bytes)
    : parse_(std::move(parse)),
      bytes_(bytes),
      max_spare_(std::max(1u, threads)),
      pieces_(2 * size_t{std::max(1u, threads)}, [this](Parsed& p) {
        if (!p.ok) return false;
        grids_.push_back(std::move(p.grid));
        return true;
      }) {}

PiecePool::~PiecePool() = default;

void PiecePool::submit(std::string piece) {
  auto bytes = std::make_shared<std::string>(std::move(piece));
  const size_t seq = seq_++;
  pieces_.submit([this, bytes, seq] {
    Parsed p;
    p.grid = GridBuilder(bytes_);
    if (!failed_.load(std::memory_order_relaxed)) {
      try {
        p.ok = parse_(*bytes, seq, p.grid);
      } catch (const std::bad_alloc&) {
        std::lock_guard lock(refusal_mu_);
        if (!refusal_) refusal_ = std::current_exception();
      } catch (const std::exception&) {
        p.ok = false;
      }
    }
    if (!p.ok) failed_.store(true, std::memory_order_relaxed);
    bytes->clear();
    std::lock_guard lock(spare_mu_);
    if (spare_.size() < max_spare_) spare_.push_back(std::move(*bytes));
    return p;
  });
}

std::string PiecePool::take_buffer() {
  std::lock_guard lock(spare_mu_);
  if (spare_.empty()) return std::string();
  std::string s = std::move(spare_.back());
  spare_.pop_back();
  return s;
}

bool PiecePool::failed() { return failed_.load(std::memory_order_relaxed) || pieces_.stopped(); }

bool PiecePool::finish(GridBuilder& grid) {
  const bool all = pieces_.finish();
  rethrow_refusal();
  if (!all || failed_) return false;
  for (auto& g : grids_) grid.append(std::move(g));
  grids_.clear();
  return true;
}

void PiecePool::abandon() {
  failed_.store(true, std::memory_order_relaxed);
  pieces_.finish();
  rethrow_refusal();
}

void PiecePool::rethrow_refusal() {
  std::exception_ptr refusal;
  {
    std::lock_guard lock(refusal_mu_);
    refusal = std::exchange(refusal_, nullptr);
  }
  if (refusal) std::rethrow_exception(refusal);
}

}  // namespace tavlin::workbook
