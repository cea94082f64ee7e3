/*
 * Moves jobs through two lists: submit appends to waiting_, the worker takes the front one, runs
 * its work without the lock, and moves it to finished_. A GLib source then empties finished_ on
 * the main context, where finish calls the job's callback. Steps travel the same way but are run
 * by finish, not the worker. The mutex guards the lists, running_ and delivery_, and is released
 * before a callback runs, since callbacks may call the queue again.
 */
#include "shell/request_queue.h"

#include <glib.h>

#include <cstring>
#include <exception>

namespace tavlin::shell {

RequestQueue::RequestQueue(GMainContext* context)
    : context_(g_main_context_ref(context ? context : g_main_context_default())) {}

RequestQueue::~RequestQueue() {
  stop();
  g_main_context_unref(context_);
}

Status RequestQueue::start() {
  if (started_) return ok_status();
  if (stopped_) return AppError(kClosing);
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, kStackSize);
    if (rc == 0) rc = pthread_create(&thread_, &attr, thread_main, this);
    pthread_attr_destroy(&attr);
  }
  // The pthread calls return their error code instead of setting errno, so rc itself is what
  // strerror needs.
  if (rc != 0) return AppError(std::string("unable to create the request thread: ") + std::strerror(rc));
  started_ = true;
  return ok_status();
}

void* RequestQueue::thread_main(void* self) {
  // Linux allows 16 bytes for a thread name with its terminator; the 15 characters of kThreadName
  // just fit.
  pthread_setname_np(pthread_self(), kThreadName);
  static_cast<RequestQueue*>(self)->worker_loop();
  return nullptr;
}

void RequestQueue::worker_loop() {
  for (;;) {
    std::list<Job> current;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
      // Jobs not started yet are answered by stop().
      if (stopping_) return;
      current.splice(current.begin(), waiting_, waiting_.begin());
      // Set under the same lock as the splice, so busy() and in_turn() never see the job in
      // neither list while running_ is still false.
      running_ = true;
    }
    Job& job = current.front();
    if (job.work) {
      try {
        try {
          job.outcome.emplace(job.work());
        } catch (const std::exception& e) {
          job.outcome.emplace(AppError(e.what()));
        } catch (...) {
          job.outcome.emplace(AppError("unknown failure"));
        }
      } catch (...) {
        // No memory even for the failure's text: finish() answers kClosing.
        job.outcome.reset();
      }
    }
    std::lock_guard guard(lock_);
    // The splice moves the list node itself, leaving current empty, so no job is destroyed on this
    // thread.
    finished_.splice(finished_.end(), current);
    running_ = false;
    schedule_delivery();
  }
}

void RequestQueue::schedule_delivery() {
  // One source serves several jobs: if three finish before the loop gets round to it, the single
  // callback answers all three.
  if (delivery_) return;
  delivery_ = g_idle_source_new();
  // Answers go before repaints and idle work, as the page's command channel does.
  g_source_set_priority(delivery_, G_PRIORITY_DEFAULT);
  g_source_set_callback(delivery_, deliver_cb, this, nullptr);
  g_source_attach(delivery_, context_);
}

int RequestQueue::deliver_cb(void* self) {
  auto* q = static_cast<RequestQueue*>(self);
  {
    std::lock_guard guard(q->lock_);
    // The loop keeps its own reference while it dispatches the source.
    if (q->delivery_) g_source_unref(q->delivery_);
    // Cleared before answering, so a job that finishes in the meantime can attach a new source.
    q->delivery_ = nullptr;
  }
  q->answer_finished();
  return G_SOURCE_REMOVE;
}

void RequestQueue::answer_finished() {
  // One at a time: an answer may queue more work or run the loop again.
  for (;;) {
    std::list<Job> one;
    {
      std::lock_guard guard(lock_);
      if (finished_.empty()) return;
      one.splice(one.begin(), finished_, finished_.begin());
    }
    finish(one.front());
  }
}

// A job with neither step nor outcome gets kClosing; that is how jobs that never ran are answered.
// Exceptions stop here, because they would otherwise pass through GLib's C frames and skip the
// answers still queued.
void RequestQueue::finish(Job& job) {
  try {
    if (job.step) {
      job.step();
    } else if (job.done) {
      job.done(job.outcome ? std::move(*job.outcome) : Result<std::string>(AppError(kClosing)));
    }
  } catch (...) {
    // An answer that fails has nobody left to tell.
  }
}

void RequestQueue::submit(Work work, Done done) {
  std::unique_lock guard(lock_);
  if (closing_ || stopping_ || stopped_) {
    guard.unlock();
    Job job{std::move(work), std::move(done), {}, {}};
    finish(job);
    return;
  }
  waiting_.push_back(Job{std::move(work), std::move(done), {}, {}});
  wake_.notify_one();
}

void RequestQueue::in_turn(std::function<void()> step) {
  std::unique_lock guard(lock_);
  if (closing_ || stopping_ || stopped_) return;
  if (waiting_.empty() && !running_ && finished_.empty()) {
    guard.unlock();
    Job job{{}, {}, std::move(step), {}};
    finish(job);
    return;
  }
  waiting_.push_back(Job{{}, {}, std::move(step), {}});
  wake_.notify_one();
}

void RequestQueue::close_then(std::function<void()> last) {
  std::list<Job> never_started;
  {
    std::lock_guard guard(lock_);
    if (closing_ || stopping_ || stopped_) return;
    closing_ = true;
    never_started.swap(waiting_);
  }
  // closing_ is already set, so a callback that submits again gets kClosing at once instead of
  // lengthening the queue.
  for (Job& job : never_started)
    if (!job.step) finish(job);
  std::unique_lock guard(lock_);
  if (!running_ && finished_.empty()) {
    guard.unlock();
    Job job{{}, {}, std::move(last), {}};
    finish(job);
    return;
  }
  // Behind the running job and its answer.
  waiting_.push_back(Job{{}, {}, std::move(last), {}});
  wake_.notify_one();
}

bool RequestQueue::busy() const {
  std::lock_guard guard(lock_);
  return !waiting_.empty() || running_ || !finished_.empty();
}

void RequestQueue::stop() {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (started_) pthread_join(thread_, nullptr);
  std::list<Job> never_started;
  {
    std::lock_guard guard(lock_);
    // The worker has been joined, so no new source can appear. The pending one holds a pointer to
    // this queue and must not fire later; the answers it would have given are made below.
    if (delivery_) {
      g_source_destroy(delivery_);
      g_source_unref(delivery_);
      delivery_ = nullptr;
    }
    never_started.swap(waiting_);
  }
  answer_finished();
  for (Job& job : never_started)
    if (!job.step) finish(job);
  std::lock_guard guard(lock_);
  stopped_ = true;
}

}  // namespace tavlin::shell
