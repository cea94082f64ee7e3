/*
 * Pins down the request queue's contract: jobs run one at a time on a worker thread, while their
 * answers and the steps given to in_turn run on the main thread. Tests submit work, pump the main
 * context where answers are due and compare the texts kept by Answers, so a lost, extra or
 * reordered answer shows. Gate or a sleep keeps a job running while the queue is inspected or
 * ended. close_then returns without waiting for the running job, whereas stop and the destructor
 * block until it is done.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fake_app.h"
#include "shell/request_queue.h"

using namespace tavlin;
using shell::RequestQueue;
using tavlin::test::Gate;
using tavlin::test::pump_until;

namespace {

using JobAnswer = Result<std::string>;

// What the answers saw: their order, their texts and the thread they ran on.
struct Answers {
  std::vector<std::string> texts;  // a failure as "failed: <message>"
  bool all_on_main = true;
  // Taken when the object is made, so Answers must be created on the thread that pumps the main
  // context.
  std::thread::id main = std::this_thread::get_id();

  RequestQueue::Done record() {
    // Captures this, so the object has to outlive the answers it records.
    return [this](JobAnswer a) {
      all_on_main = all_on_main && std::this_thread::get_id() == main;
      texts.push_back(a ? *a : "failed: " + a.error().message());
    };
  }
};

TEST(RequestQueue, RunsOneAtATimeInOrderOffTheMainThreadAndAnswersOnIt) {
  RequestQueue queue;
  ASSERT_TRUE(queue.start());
  Answers answers;
  std::mutex lock;
  std::vector<int> ran;
  int state = 0;  // each job sees what the one before it left
  std::atomic<int> inside{0}, most_inside{0};
  bool off_main = true;
  for (int i = 0; i < 6; ++i) {
    queue.submit(
        [&, i] {
          // Counts this job in before comparing, so the maximum stays 1 as long as no two jobs
          // overlap.
          most_inside = std::max(most_inside.load(), ++inside);
          // Later jobs are shorter: a queue that overlapped them would reorder.
          std::this_thread::sleep_for(std::chrono::milliseconds(30 - 5 * i));
          std::lock_guard guard(lock);
          off_main = off_main && std::this_thread::get_id() != answers.main;
          ran.push_back(i);
          // Appends a digit, so each text spells out the jobs run so far: jobs 0, 1 and 2 leave 0,
          // 1 and 12, the leading zero being lost.
          state = state * 10 + i;
          --inside;
          return std::to_string(state);
        },
        answers.record());
  }
  EXPECT_TRUE(queue.busy());
  // Nothing is answered until the main context runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The six sleeps add up to 105 ms, so the jobs have normally ended by now and only the missing
  // turn of the main context holds their answers back.
  EXPECT_TRUE(answers.texts.empty());
  ASSERT_TRUE(pump_until([&] { return answers.texts.size() == 6; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(answers.texts, (std::vector<std::string>{"0", "1", "12", "123", "1234", "12345"}));
  EXPECT_EQ(most_inside, 1);
  EXPECT_TRUE(off_main);
  EXPECT_TRUE(answers.all_on_main);
  EXPECT_FALSE(queue.busy());
}

TEST(RequestQueue, TheWorkerIsNamedAndHasALargeStack) {
  RequestQueue queue;
  ASSERT_TRUE(queue.start());
  Answers answers;
  queue.submit(
      [] {
        // Linux limits a thread name to 15 characters and a NUL, which tavlin-requests fills
        // exactly.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        pthread_attr_t attr;
        // Stays 0 if the attributes cannot be read, which makes the test fail instead of passing
        // unnoticed.
        size_t stack = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
          pthread_attr_getstacksize(&attr, &stack);
          pthread_attr_destroy(&attr);
        }
        // 16u << 20 is 16 MiB, and the comparison prints as 1 when the stack is at least that
        // large.
        return std::string(name) + " " + std::to_string(stack >= (16u << 20));
      },
      answers.record());
  ASSERT_TRUE(pump_until([&] { return answers.texts.size() == 1; }));
  EXPECT_EQ(answers.texts[0], "tavlin-requests 1");
}

TEST(RequestQueue, AThrowingJobIsAFailureAnswerAndTheNextRuns) {
  RequestQueue queue;
  ASSERT_TRUE(queue.start());
  Answers answers;
  queue.submit([]() -> std::string { throw std::runtime_error("disk on fire"); }, answers.record());
  // An int is not a std::exception and carries no message, so the answer falls back to a fixed
  // text.
  queue.submit([]() -> std::string { throw 42; }, answers.record());
  queue.submit([] { return std::string("after"); }, answers.record());
  // An answer that throws stops neither the loop nor the answers after it.
  queue.submit([] { return std::string("x"); }, [](JobAnswer) { throw std::logic_error("page gone"); });
  queue.submit([] { return std::string("last"); }, answers.record());
  // Five jobs but four texts, because the callback that throws records nothing.
  ASSERT_TRUE(pump_until([&] { return answers.texts.size() == 4; }));
  EXPECT_EQ(answers.texts, (std::vector<std::string>{"failed: disk on fire", "failed: unknown failure",
                                                     "after", "last"}));
}

TEST(RequestQueue, StepsRunNowWhenIdleAndOtherwiseInTurn) {
  RequestQueue queue;
  ASSERT_TRUE(queue.start());
  Answers answers;
  queue.in_turn([&] { answers.texts.push_back("step now"); });
  EXPECT_EQ(answers.texts, std::vector<std::string>{"step now"});

  Gate gate;
  queue.submit(gate.work("first"), answers.record());
  queue.in_turn([&] { answers.texts.push_back("step"); });
  queue.submit([] { return std::string("second"); }, answers.record());
  gate.wait_entered();
  // The condition is never met, so the main loop just turns for 0.1 seconds and would run the step
  // if it were due.
  pump_until([] { return false; }, 0.1);
  EXPECT_EQ(answers.texts.size(), 1u) << "the step waits for the running job";
  EXPECT_TRUE(queue.busy());
  gate.open.set_value();
  ASSERT_TRUE(pump_until([&] { return answers.texts.size() == 4; }));
  EXPECT_EQ(answers.texts, (std::vector<std::string>{"step now", "first", "step", "second"}));
  EXPECT_FALSE(queue.busy());
}

TEST(RequestQueue, CloseRefusesWhatWaitsAndEndsAfterTheRunningAnswer) {
  RequestQueue queue;
  ASSERT_TRUE(queue.start());
  Answers answers;
  Gate gate;
  queue.submit(gate.work("saved"), answers.record());
  queue.in_turn([&] { answers.texts.push_back("step"); });
  queue.submit([] { return std::string("never"); }, answers.record());
  gate.wait_entered();
  // Refuses the waiting job before returning and drops the waiting step without an answer. The
  // closing step is put off until the running job has been answered.
  queue.close_then([&] { answers.texts.push_back("closed"); });
  const std::string closing = std::string("failed: ") + RequestQueue::kClosing;
  EXPECT_EQ(answers.texts, std::vector<std::string>{closing}) << "refused at once";
  queue.submit([] { return std::string("late"); }, answers.record());
  queue.in_turn([&] { answers.texts.push_back("late step"); });
  EXPECT_EQ(answers.texts, (std::vector<std::string>{closing, closing}));
  pump_until([] { return false; }, 0.1);
  EXPECT_EQ(answers.texts.size(), 2u) << "the running job is waited for";
  gate.open.set_value();
  ASSERT_TRUE(pump_until([&] { return answers.texts.size() == 4; }));
  EXPECT_EQ(answers.texts, (std::vector<std::string>{closing, closing, "saved", "closed"}));
  EXPECT_FALSE(queue.busy());

  // With nothing running, the last step runs at once.
  RequestQueue idle;
  ASSERT_TRUE(idle.start());
  bool closed = false;
  idle.close_then([&] { closed = true; });
  EXPECT_TRUE(closed);
}

TEST(RequestQueue, StopWaitsForTheRunningJobAndRefusesTheRest) {
  // Declared outside the block because the queue may still answer into it while it stops or is
  // destroyed.
  Answers answers;
  std::atomic<bool> finished{false};
  {
    RequestQueue queue;
    ASSERT_TRUE(queue.start());
    Gate gate;
    queue.submit(
        [&] {
          gate.entered = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          finished = true;
          return std::string("saved");
        },
        answers.record());
    queue.submit([] { return std::string("never"); }, answers.record());
    queue.in_turn([&] { answers.texts.push_back("step"); });
    queue.submit([] { return std::string("never either"); }, answers.record());
    gate.wait_entered();
    // Nothing pumps the main context here, so stop itself delivers the finished answer on this
    // thread, ahead of the refusals.
    queue.stop();
    EXPECT_TRUE(finished) << "stop returns once the running job is done";
    const std::string closing = std::string("failed: ") + RequestQueue::kClosing;
    EXPECT_EQ(answers.texts, (std::vector<std::string>{"saved", closing, closing}));
    EXPECT_TRUE(answers.all_on_main);
    EXPECT_FALSE(queue.busy());

    // After the stop: jobs are refused at once, steps are dropped.
    queue.submit([] { return std::string("late"); }, answers.record());
    queue.in_turn([&] { answers.texts.push_back("late step"); });
    EXPECT_EQ(answers.texts.back(), closing);
    EXPECT_EQ(answers.texts.size(), 4u);
    queue.stop();
  }
  // A queue destroyed with work pending waits for it as well.
  std::atomic<bool> done{false};
  {
    RequestQueue queue;
    ASSERT_TRUE(queue.start());
    Gate gate;
    queue.submit(
        [&] {
          gate.entered = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          done = true;
          return std::string();
        },
        [](JobAnswer) {});
    // The gate is destroyed before the queue, so the job must not touch it after this point. It
    // sets entered first and then leaves the gate alone.
    gate.wait_entered();
  }
  EXPECT_TRUE(done);
}

}  // namespace
