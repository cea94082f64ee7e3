#pragma once
// Long work off the window's main thread. Jobs run one at a time, in the
// order they were given, on one worker thread with a large stack; each job's
// answer is handed back on the main context in that same order, so the window
// keeps repainting while a job runs. Steps that must run on the main thread in
// turn (events that lead to new jobs) pass through the same line.
//
// Every method is for the main thread (the thread that runs the context);
// only a job's work runs on the worker, and it touches nothing of the window.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "base/app_error.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace tavlin::shell {

class RequestQueue {
 public:
  // Runs on the worker. An exception becomes a failure answer.
  using Work = std::function<std::string()>;
  // Runs on the main context with the work's text or its failure.
  using Done = std::function<void(Result<std::string>)>;

  // The engine's recursion limits were measured on an 8 MiB main thread.
  static constexpr size_t kStackSize = 16u << 20;
  static constexpr const char* kThreadName = "tavlin-requests";
  // The failure a job gets when the queue stops before the job started.
  static constexpr const char* kClosing = "the application is closing";

  // Null: the default main context.
  explicit RequestQueue(GMainContext* context = nullptr);
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // Starts the worker thread; a failure when the system refuses it.
  Status start();

  // Queues a job behind every job and step given before it.
  void submit(Work work, Done done);

  // Runs the step now when nothing is queued, running or waiting to be
  // answered; otherwise after the answers of everything given before it.
  void in_turn(std::function<void()> step);

  // True while a job or step is queued, running or waiting to be answered.
  bool busy() const;

  // For a window that closes: the jobs not started yet get the failure
  // kClosing now, waiting steps are dropped, and so are later jobs and steps;
  // `last` runs on the main context once the running job, if any, has been
  // answered (at once when none runs).
  void close_then(std::function<void()> last);

  // Waits for the running job, then answers it and every job already run
  // (and runs the steps among them); the jobs that never started get the
  // failure kClosing and the steps behind them are dropped, as are later
  // steps; later jobs get kClosing at once. Idempotent.
  void stop();

 private:
  struct Job {
    Work work;
    Done done;
    std::function<void()> step;  // set for a step, which has no work
    std::optional<Result<std::string>> outcome;
  };

  static void* thread_main(void* self);
  void worker_loop();
  void schedule_delivery();  // lock held
  static int deliver_cb(void* self);
  void answer_finished();
  static void finish(Job& job);

  GMainContext* context_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  // Lists, so that handing a job between them allocates nothing and cannot
  // fail half-way: a job (and the page's answer it holds) is made and
  // destroyed on the main thread only.
  std::list<Job> waiting_;   // not started
  std::list<Job> finished_;  // run, to be answered on the main context
  bool running_ = false;     // the worker holds a job
  bool closing_ = false;  // close_then: nothing new is taken
  bool stopping_ = false;
  bool stopped_ = false;
  bool started_ = false;
  GSource* delivery_ = nullptr;  // pending hand-back to the main context
  pthread_t thread_{};
};

}  // namespace tavlin::shell
