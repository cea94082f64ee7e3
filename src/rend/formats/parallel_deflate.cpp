#include "formats/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>

#include "base/parallel.h"

namespace tavlin::formats {

namespace {

constexpr size_t kWindow = 32 * 1024;

bool deflate_block(std::string_view dict, std::string_view in, int level, std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = true;
  if (!dict.empty())
    ok = deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size())) == Z_OK;
  out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (ok) ok = deflate(&zs, Z_SYNC_FLUSH) == Z_OK && zs.avail_in == 0 && zs.avail_out > 0;
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return ok;
}

size_t clamp_block(size_t block_bytes) { return std::clamp<size_t>(block_bytes, kWindow, size_t{1} << 30); }

}  // namespace

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level, size_t block_bytes) {
  block_bytes = clamp_block(block_bytes);
  std::vector<DeflatePiece> pieces((data.size() + block_bytes - 1) / block_bytes);
  for (size_t i = 0; i < pieces.size(); ++i) pieces[i].original = data.substr(i * block_bytes, block_bytes);
  std::atomic<bool> failed{false};
  parallel_for(pieces.size(), [&](size_t i) {
    if (failed) return;
    std::string_view dict = i ? data.substr(i * block_bytes - kWindow, kWindow) : std::string_view();
    if (!deflate_block(dict, pieces[i].original, level, pieces[i].deflated)) failed = true;
  });
  if (failed) return AppError("Deflate compression failed.");
  return pieces;
}

namespace {

// Blocks handed to the workers but not yet given to `out`, per worker.
constexpr size_t kInFlightPerWorker = 2;

}  // namespace

DeflateStream::DeflateStream(int level, Out out, size_t block_bytes)
    : level_(level), block_bytes_(clamp_block(block_bytes)), out_(std::move(out)) {}

DeflateStream::~DeflateStream() { stop_workers(); }

Status DeflateStream::failed_status() {
  std::lock_guard lock(mu_);
  if (exception_) std::rethrow_exception(exception_);
  if (error_) return *error_;
  return ok_status();
}

Status DeflateStream::write(std::string_view data) {
  if (auto s = failed_status(); !s) return s;
  if (finished_) return AppError("deflate stream used after its end");
  while (!data.empty()) {
    if (!filling_) {
      filling_ = std::make_unique<Block>();
      filling_->data.reserve(block_bytes_);
    }
    Block& b = *filling_;
    size_t n = std::min(data.size(), block_bytes_ - (b.data.size() - b.dict));
    b.data.append(data.data(), n);
    data.remove_prefix(n);
    total_ += n;
    if (b.data.size() - b.dict == block_bytes_) {
      submit();
      if (auto s = failed_status(); !s) return s;
    }
  }
  return ok_status();
}

void DeflateStream::submit() {
  std::unique_ptr<Block> b = std::move(filling_);
  if (b->data.size() - b->dict == block_bytes_) {
    // The next block starts with this one's last 32 KiB as its dictionary.
    filling_ = std::make_unique<Block>();
    filling_->data.reserve(kWindow + block_bytes_);
    filling_->data.assign(b->data, b->data.size() - kWindow, kWindow);
    filling_->dict = kWindow;
  }
  if (!started_) {
    started_ = true;
    start_workers();
  }
  std::unique_lock lock(mu_);
  const size_t limit = kInFlightPerWorker * std::max<size_t>(1, workers_.size());
  room_.wait(lock, [&] { return error_ || exception_ || order_.size() < limit; });
  if (error_ || exception_) return;
  queued_.push_back(b.get());
  order_.push_back(std::move(b));
  if (workers_.empty()) {
    // No thread could be started: the caller deflates.
    lock.unlock();
    work(false);
    return;
  }
  wake_.notify_one();
}

void DeflateStream::work(bool wait) {
  std::unique_lock lock(mu_);
  while (true) {
    if (wait) wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (error_ || exception_) queued_.clear();
    if (stopping_ || queued_.empty()) return;
    Block* b = queued_.front();
    queued_.pop_front();
    lock.unlock();
    bool ok = false;
    try {
      std::string_view all(b->data);
      std::string_view own = all.substr(b->dict);
      ok = deflate_block(all.substr(0, b->dict), own, level_, b->deflated);
      b->crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(own.data()), own.size()));
    } catch (...) {
      lock.lock();
      if (!exception_) exception_ = std::current_exception();
      room_.notify_all();
      continue;
    }
    lock.lock();
    if (!ok && !error_) error_ = std::make_unique<AppError>("Deflate compression failed.");
    b->done = true;
    if (emitting_) continue;  // the thread emitting now takes this one too
    emitting_ = true;
    while (!error_ && !exception_ && !order_.empty() && order_.front()->done) {
      std::unique_ptr<Block> next = std::move(order_.front());
      order_.pop_front();
      lock.unlock();
      Status st = ok_status();
      std::exception_ptr thrown;
      try {
        st = out_(next->deflated, next->crc, next->data.size() - next->dict);
      } catch (...) {
        thrown = std::current_exception();
      }
      next.reset();
      lock.lock();
      if (thrown && !exception_) exception_ = thrown;
      if (!st && !error_) error_ = std::make_unique<AppError>(st.error());
      room_.notify_all();
    }
    emitting_ = false;
    if (error_ || exception_) room_.notify_all();
  }
}

void DeflateStream::start_workers() {
  size_t n = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  try {
    for (size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(true); });
  } catch (const std::system_error&) {
    // Fewer threads than hoped; with none, the caller deflates.
  }
}

void DeflateStream::stop_workers() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
}

Status DeflateStream::write_at(uint64_t, std::string_view) {
  return AppError("a deflate stream cannot be rewritten");
}

Status DeflateStream::finish() {
  if (auto s = failed_status(); !s) return s;
  if (finished_) return AppError("deflate stream used after its end");
  finished_ = true;
  if (filling_ && filling_->data.size() > filling_->dict) submit();
  filling_.reset();
  {
    std::unique_lock lock(mu_);
    room_.wait(lock, [&] { return error_ || exception_ || order_.empty(); });
  }
  stop_workers();
  return failed_status();
}

}  // namespace tavlin::formats
