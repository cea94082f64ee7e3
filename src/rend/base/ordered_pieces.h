#pragma once
// Pieces of work made on the worker pool and taken back strictly in the order
// they were handed in, by the one thread that hands them in. At most
// `max_in_flight` pieces are handed in and not yet taken, so memory stays a
// few pieces whatever the input. While it has to wait, the handing thread
// makes queued pieces itself: with a busy pool, no pool at all or a call from
// inside a worker, the work still gets done.
//
//   OrderedPieces<std::string> out(16, [&](std::string& text) { return sink.write(text).ok(); });
//   for (...) if (!out.submit([=] { return format(slice); })) break;
//   out.finish();
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/parallel.h"

namespace tavlin {

template <class T>
class OrderedPieces {
 public:
  // Gets each result in turn; false stops: no later piece is taken.
  using Take = std::function<bool(T&)>;

  OrderedPieces(size_t max_in_flight, Take take)
      : max_(max_in_flight ? max_in_flight : 1), take_(std::move(take)), hub_(std::make_shared<Hub>()) {}
  // Drops the pieces not taken; waits for those a worker is making.
  ~OrderedPieces() { stop(); }
  OrderedPieces(const OrderedPieces&) = delete;
  OrderedPieces& operator=(const OrderedPieces&) = delete;

  // Hands in the next piece. Takes the results that are ready and waits while
  // the pieces in flight are at the limit. False once stopped (by take, or by
  // an earlier failure). An exception of make() is rethrown here or in
  // finish() when its piece's turn comes; one of take() is rethrown at once.
  bool submit(std::function<T()> make) {
    if (stopped_) return false;
    while (pieces_.size() >= max_) {
      if (!take_ready()) return false;
      if (pieces_.size() >= max_ && !help()) wait_head();
    }
    auto piece = std::make_shared<Piece>();
    piece->make = std::move(make);
    piece->hub = hub_;
    pieces_.push_back(piece);
    if (!pool::post([piece] { piece->run_if_queued(); })) piece->run_if_queued();  // no worker: made here
    return take_ready();
  }

  // Takes every piece handed in. False when stopped.
  bool finish() {
    while (!stopped_ && !pieces_.empty()) {
      if (!take_ready() || pieces_.empty()) break;
      if (!help()) wait_head();
    }
    return !stopped_;
  }

  bool stopped() const { return stopped_; }

 private:
  enum Phase : int { kQueued, kRunning, kDone, kDropped };
  struct Hub {
    std::mutex mu;
    std::condition_variable done;
  };
  struct Piece {
    std::atomic<int> phase{kQueued};
    std::function<T()> make;
    std::optional<T> result;
    std::exception_ptr error;
    std::shared_ptr<Hub> hub;

    // Whoever moves the piece out of kQueued owns `make`.
    bool claim(int to) {
      int queued = kQueued;
      return phase.compare_exchange_strong(queued, to);
    }
    bool run_if_queued() {
      if (!claim(kRunning)) return false;
      try {
        result.emplace(make());
      } catch (...) {
        error = std::current_exception();
      }
      make = nullptr;  // its captures go as soon as they are spent
      std::lock_guard lock(hub->mu);
      phase = kDone;
      hub->done.notify_all();
      return true;
    }
  };

  // Takes the finished pieces at the front. False when stopped.
  bool take_ready() {
    while (!stopped_ && !pieces_.empty() && pieces_.front()->phase == kDone) {
      std::shared_ptr<Piece> p = std::move(pieces_.front());
      pieces_.pop_front();
      if (p->error) {
        // Moved out: the worker's hold on the piece may be the last, and
        // the exception must not be freed there while it is handled here.
        std::exception_ptr error = std::exchange(p->error, nullptr);
        stop();
        std::rethrow_exception(std::move(error));
      }
      bool go_on = false;
      try {
        go_on = take_(*p->result);
      } catch (...) {
        stop();
        throw;
      }
      if (!go_on) stop();
    }
    return !stopped_;
  }

  // Makes the oldest piece no worker has started; false when there is none.
  bool help() {
    for (auto& p : pieces_)
      if (p->run_if_queued()) return true;
    return false;
  }

  // Waits until the front piece, which a worker is making, is done.
  void wait_head() {
    Piece& head = *pieces_.front();
    std::unique_lock lock(hub_->mu);
    hub_->done.wait(lock, [&] { return head.phase == kDone; });
  }

  // Drops every piece not started and waits for those being made.
  void stop() noexcept {
    stopped_ = true;
    for (auto& p : pieces_)
      if (p->claim(kDropped)) p->make = nullptr;
    {
      std::unique_lock lock(hub_->mu);
      for (auto& p : pieces_) hub_->done.wait(lock, [&] { return p->phase != kRunning; });
    }
    pieces_.clear();
  }

  const size_t max_;
  Take take_;
  std::shared_ptr<Hub> hub_;
  std::deque<std::shared_ptr<Piece>> pieces_;  // handed in, not taken, oldest first
  bool stopped_ = false;
};

}  // namespace tavlin
