/*
 * Compresses data in blocks on several threads so that the pieces, joined in order, read as one
 * raw deflate stream. deflate_parallel cuts up a buffer it has whole; DeflateStream collects
 * arriving bytes in `filling_`, and submit() turns each full block into a job whose result reaches
 * `out_` through the ordered queue. Both rely on deflate_block, which primes zlib with the 32 KiB
 * before the block. finish() must come last: it sends the short final block, and later writes are
 * refused.
 */
#include "formats/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "base/parallel.h"

namespace tavlin::formats {

namespace {

// Deflate matches reach back at most 32 KiB, so a longer dictionary would gain nothing.
constexpr size_t kWindow = 32 * 1024;

// Deflates `in` after `dict` and ends with a sync flush. False when zlib
// fails; zlib out of memory throws std::bad_alloc.
bool deflate_block(std::string_view dict, std::string_view in, int level, std::string& out) {
  z_stream zs{};
  // Negative window bits ask for raw deflate: a zlib header and checksum around each piece would
  // break the joined stream.
  int rc = deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK) return false;
  // Frees the zlib state on every way out, also when out.resize throws.
  struct End {
    z_stream& zs;
    ~End() { deflateEnd(&zs); }
  } end{zs};
  if (!dict.empty()) {
    rc = deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size()));
    if (rc != Z_OK) return false;
  }
  out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&zs, Z_SYNC_FLUSH);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  // With no output room left zlib may still hold back part of the flush, so a full buffer counts
  // as failure rather than as a finished piece.
  const bool ok = rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0;
  out.resize(out.size() - zs.avail_out);
  return ok;
}

// The lower limit ensures that a full 32 KiB precedes every block but the first; the upper one
// keeps sizes within zlib's 32-bit counts.
size_t clamp_block(size_t block_bytes) { return std::clamp<size_t>(block_bytes, kWindow, size_t{1} << 30); }

const char kFailed[] = "Deflate compression failed.";

}  // namespace

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level, size_t block_bytes) {
  block_bytes = clamp_block(block_bytes);
  // Rounds up: 2.5 MiB in 1 MiB blocks gives three pieces, the last half full, and empty data
  // gives none. `original` is a view, so the caller's data must outlive the pieces.
  std::vector<DeflatePiece> pieces((data.size() + block_bytes - 1) / block_bytes);
  for (size_t i = 0; i < pieces.size(); ++i) pieces[i].original = data.substr(i * block_bytes, block_bytes);
  std::atomic<bool> failed{false};
  parallel_for(pieces.size(), [&](size_t i) {
    if (failed) return;
    std::string_view dict = i ? data.substr(i * block_bytes - kWindow, kWindow) : std::string_view();
    if (!deflate_block(dict, pieces[i].original, level, pieces[i].deflated)) failed = true;
  });
  if (failed) return AppError(kFailed);
  return pieces;
}

namespace {

// Blocks handed to the workers but not yet given to `out`, per thread.
constexpr size_t kInFlightPerThread = 2;

}  // namespace

DeflateStream::DeflateStream(int level, Out out, size_t block_bytes)
    : level_(level), block_bytes_(clamp_block(block_bytes)), out_(std::move(out)) {}

DeflateStream::~DeflateStream() = default;

Status DeflateStream::failed_status() const {
  if (error_) return *error_;
  if (pieces_ && pieces_->stopped()) return AppError(kFailed);
  return ok_status();
}

Status DeflateStream::write(std::string_view data) {
  if (auto s = failed_status(); !s) return s;
  if (finished_) return AppError("deflate stream used after its end");
  while (!data.empty()) {
    if (filling_.capacity() < dict_ + block_bytes_) filling_.reserve(dict_ + block_bytes_);
    // The dictionary at the front of `filling_` does not count towards the block's size.
    size_t n = std::min(data.size(), block_bytes_ - (filling_.size() - dict_));
    filling_.append(data.data(), n);
    data.remove_prefix(n);
    total_ += n;
    if (filling_.size() - dict_ == block_bytes_) {
      submit();
      if (auto s = failed_status(); !s) return s;
    }
  }
  return ok_status();
}

void DeflateStream::submit() {
  if (!pieces_) {
    pieces_ = std::make_unique<OrderedPieces<Deflated>>(kInFlightPerThread * parallel_threads(), [this](Deflated& d) {
      Status st = d.ok ? out_(d.bytes, d.crc, d.original_size) : Status(AppError(kFailed));
      if (!st && !error_) error_ = std::make_unique<AppError>(st.error());
      return st.ok();
    });
  }
  // The job shares ownership of the block, so the bytes stay alive while this thread fills the
  // next one.
  auto block = std::make_shared<std::string>(std::move(filling_));
  const size_t dict = dict_;
  filling_ = std::string();
  dict_ = 0;
  // A short block comes only from finish() and has no successor, so it leaves no dictionary
  // behind.
  if (block->size() - dict == block_bytes_) {
    filling_.reserve(kWindow + block_bytes_);
    filling_.assign(*block, block->size() - kWindow, kWindow);
    dict_ = kWindow;
  }
  const int level = level_;
  pieces_->submit([block, dict, level] {
    Deflated d;
    std::string_view all(*block);
    std::string_view own = all.substr(dict);
    d.ok = deflate_block(all.substr(0, dict), own, level, d.bytes);
    // The checksum leaves out the dictionary, whose bytes were already counted with the block
    // before.
    d.crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(own.data()), own.size()));
    d.original_size = own.size();
    return d;
  });
}

Status DeflateStream::write_at(uint64_t, std::string_view) {
  return AppError("a deflate stream cannot be rewritten");
}

Status DeflateStream::finish() {
  if (auto s = failed_status(); !s) return s;
  if (finished_) return AppError("deflate stream used after its end");
  finished_ = true;
  // When the data ended exactly on a block boundary, `filling_` holds only the dictionary and no
  // empty block is sent.
  if (filling_.size() > dict_) submit();
  std::string().swap(filling_);
  if (pieces_) pieces_->finish();
  return failed_status();
}

}  // namespace tavlin::formats
