#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using runtime::JobFailure;
using runtime::Runtime;

// The objects that tasks touch are declared before the runtime, so that they outlive it.

// A flag that tests wait on, with a generous bound so a fault fails instead of hanging.
class Signal {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds bound = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// Collects the outcomes of blocking jobs from worker threads.
template <class T>
class Outcomes {
 public:
  void add(error::Expected<T, JobFailure> outcome) {
    {
      std::lock_guard lock(mutex_);
      outcomes_.push_back(std::move(outcome));
    }
    changed_.notify_all();
  }
  bool wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return outcomes_.size() >= count; });
  }
  std::vector<error::Expected<T, JobFailure>> take() {
    std::lock_guard lock(mutex_);
    return std::move(outcomes_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<error::Expected<T, JobFailure>> outcomes_;
};

TEST(JobFailure, Describe) {
  struct Case {
    std::uint64_t id;
    const char* panic_text;  // null: the job ended without a text
    bool cancelled;
    std::string text;
  };
  const Case cases[] = {
      {7, "boom", false, R"(task 7 panicked with message "boom")"},
      {8, "say \"hi\"\\\n主题", false, R"(task 8 panicked with message "say \"hi\"\\\n主题")"},
      {9, "", false, R"(task 9 panicked with message "")"},
      {10, nullptr, false, "task 10 panicked"},
      {11, nullptr, true, "task 11 was cancelled"},
  };
  for (const auto& c : cases) {
    JobFailure failure{c.id, std::nullopt, c.cancelled};
    if (c.panic_text != nullptr) failure.panic_text = c.panic_text;
    EXPECT_EQ(failure.describe(), c.text);
  }
}

TEST(Runtime, SpawnRunsEveryTask) {
  std::atomic<int> ran = 0;
  Signal all;
  constexpr int kTasks = 1000;
  {
    Runtime rt;
    EXPECT_GE(rt.worker_count(), 1u);
    for (int i = 0; i < kTasks; ++i) {
      rt.spawn([&] {
        if (++ran == kTasks) all.set();
      });
    }
    EXPECT_TRUE(all.wait());
  }
  EXPECT_EQ(ran.load(), kTasks);
}

TEST(Runtime, BlockingJobValueReachesContinuationOnAWorker) {
  Outcomes<int> outcomes;
  Runtime rt(Runtime::Options{.workers = 2});
  std::thread::id job_thread;
  std::thread::id then_thread;
  rt.spawn_blocking<int>(
      [&] {
        job_thread = std::this_thread::get_id();
        return 42;
      },
      [&](error::Expected<int, JobFailure> outcome) {
        then_thread = std::this_thread::get_id();
        outcomes.add(std::move(outcome));
      });
  ASSERT_TRUE(outcomes.wait_for_count(1));
  auto got = outcomes.take();
  ASSERT_TRUE(got[0].has_value());
  EXPECT_EQ(*got[0], 42);
  EXPECT_NE(job_thread, std::this_thread::get_id());
  EXPECT_NE(then_thread, job_thread) << "the continuation runs on a worker, not the pool";
}

TEST(Runtime, ThrowingJobsBecomeFailuresNumberedPerRuntime) {
  for (int round = 0; round < 2; ++round) {
    Outcomes<std::string> outcomes;
    Runtime rt(Runtime::Options{.workers = 1, .max_blocking_threads = 1});
    auto collect = [&](error::Expected<std::string, JobFailure> o) { outcomes.add(std::move(o)); };
    rt.spawn_blocking<std::string>(
        []() -> std::string { throw std::runtime_error("disk \"gone\""); }, collect);
    rt.spawn_blocking<std::string>([]() -> std::string { throw 42; }, collect);
    rt.spawn_blocking<std::string>([] { return std::string("fine"); }, collect);
    ASSERT_TRUE(outcomes.wait_for_count(3));
    auto got = outcomes.take();
    // One pool thread and one worker: the outcomes arrive in submission order.
    ASSERT_FALSE(got[0].has_value());
    EXPECT_EQ(got[0].error().describe(), R"(task 1 panicked with message "disk \"gone\"")");
    ASSERT_FALSE(got[1].has_value());
    EXPECT_EQ(got[1].error().describe(), "task 2 panicked");
    ASSERT_TRUE(got[2].has_value());
    EXPECT_EQ(*got[2], "fine");
  }
}

TEST(Runtime, ManyBlockingJobsRunAtOnce) {
  // Every job waits until all have started: this finishes only if they really run concurrently.
  constexpr int kJobs = 48;
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  Outcomes<bool> outcomes;
  Runtime rt(Runtime::Options{.workers = 2});
  for (int i = 0; i < kJobs; ++i) {
    rt.spawn_blocking<bool>(
        [&] {
          std::unique_lock lock(mutex);
          ++started;
          cv.notify_all();
          return cv.wait_for(lock, 10s, [&] { return started == kJobs; });
        },
        [&](error::Expected<bool, JobFailure> o) { outcomes.add(std::move(o)); });
  }
  ASSERT_TRUE(outcomes.wait_for_count(kJobs));
  for (const auto& o : outcomes.take()) {
    ASSERT_TRUE(o.has_value());
    EXPECT_TRUE(*o);
  }
  EXPECT_LE(rt.blocking_thread_count(), 64u);
}

TEST(Runtime, WaitingForABlockingJobHoldsNoWorker) {
  // One worker: the job waits for a task that needs that worker.
  Signal task_ran;
  Outcomes<bool> outcomes;
  Runtime rt(Runtime::Options{.workers = 1});
  rt.spawn_blocking<bool>([&] { return task_ran.wait(); },
                          [&](error::Expected<bool, JobFailure> o) { outcomes.add(std::move(o)); });
  rt.spawn([&] { task_ran.set(); });
  ASSERT_TRUE(outcomes.wait_for_count(1));
  auto got = outcomes.take();
  ASSERT_TRUE(got[0].has_value());
  EXPECT_TRUE(*got[0]);
}

TEST(Runtime, ThrowingTaskLeavesTheWorkerServing) {
  Signal after;
  Runtime rt(Runtime::Options{.workers = 1});
  rt.spawn([] { throw std::runtime_error("task fault"); });
  rt.spawn([&] { after.set(); });
  EXPECT_TRUE(after.wait());
}

TEST(Runtime, IdleBlockingThreadsRetire) {
  Outcomes<int> outcomes;
  Runtime rt(Runtime::Options{.workers = 1, .blocking_idle_timeout = 20ms});
  for (int i = 0; i < 4; ++i) {
    rt.spawn_blocking<int>([i] { return i; },
                           [&](error::Expected<int, JobFailure> o) { outcomes.add(std::move(o)); });
  }
  ASSERT_TRUE(outcomes.wait_for_count(4));
  for (int i = 0; i < 500 && rt.blocking_thread_count() != 0; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(rt.blocking_thread_count(), 0u);
  // The pool starts again on demand.
  rt.spawn_blocking<int>([] { return 5; },
                         [&](error::Expected<int, JobFailure> o) { outcomes.add(std::move(o)); });
  ASSERT_TRUE(outcomes.wait_for_count(5));
}

TEST(Runtime, ShutdownCancelsQueuedJobsAndFinishesRunningOnes) {
  // Jobs queued for a free thread and jobs queued behind their turn are cancelled alike.
  for (const bool in_turn : {false, true}) {
    SCOPED_TRACE(in_turn ? "waiting for their turn" : "waiting for a thread");
    Signal running;
    Signal gate;
    Outcomes<int> outcomes;
    Runtime::Options options{.workers = 2};
    if (!in_turn) options.max_blocking_threads = 1;
    auto rt = std::make_unique<Runtime>(options);
    auto collect = [&](error::Expected<int, JobFailure> o) { outcomes.add(std::move(o)); };
    auto spawn = [&](std::move_only_function<int()> job) {
      if (in_turn) {
        rt->spawn_blocking_in_turn<int>("t", std::move(job), collect);
      } else {
        rt->spawn_blocking<int>(std::move(job), collect);
      }
    };
    spawn([&] {
      running.set();
      gate.wait();
      return 1;
    });
    ASSERT_TRUE(running.wait());
    spawn([] { return 2; });
    spawn([] { return 3; });

    std::thread destroyer([&] { rt.reset(); });
    // The queued jobs are cancelled while the running one is still held at the gate.
    ASSERT_TRUE(outcomes.wait_for_count(2));
    gate.set();
    destroyer.join();

    auto got = outcomes.take();
    ASSERT_EQ(got.size(), 3u);
    ASSERT_FALSE(got[0].has_value());
    ASSERT_FALSE(got[1].has_value());
    // Two workers: the two cancellations may arrive in either order.
    std::set<std::string> cancelled = {got[0].error().describe(), got[1].error().describe()};
    EXPECT_EQ(cancelled, (std::set<std::string>{"task 2 was cancelled", "task 3 was cancelled"}));
    ASSERT_TRUE(got[2].has_value());
    EXPECT_EQ(*got[2], 1);
  }
}

TEST(Runtime, JobsOfOneTurnRunOneAtATimeInOrderAndWaitWithoutAThread) {
  Signal gate;
  Signal first_running;
  Outcomes<int> turn_outcomes;
  Outcomes<int> other_outcomes;
  std::atomic<int> inside = 0;
  std::atomic<int> most_inside = 0;
  // The order in which the jobs ran: their answers come through two workers, in either order.
  std::mutex ran_mutex;
  std::vector<int> ran;
  // Two threads at most: one for the turn, one left for the others however many wait in turn.
  Runtime rt(Runtime::Options{.workers = 2, .max_blocking_threads = 2});
  constexpr int kInTurn = 12;
  for (int i = 0; i < kInTurn; ++i) {
    rt.spawn_blocking_in_turn<int>(
        "writer a",
        [&, i] {
          most_inside = std::max(most_inside.load(), ++inside);
          {
            const std::lock_guard lock(ran_mutex);
            ran.push_back(i);
          }
          if (i == 0) {
            first_running.set();
            gate.wait();
          }
          std::this_thread::sleep_for(1ms);
          --inside;
          return i;
        },
        [&](error::Expected<int, JobFailure> o) { turn_outcomes.add(std::move(o)); });
  }
  ASSERT_TRUE(first_running.wait());
  auto collect = [&](error::Expected<int, JobFailure> o) { other_outcomes.add(std::move(o)); };
  rt.spawn_blocking_in_turn<int>(
      "writer b", [] { return 100; }, collect);
  rt.spawn_blocking<int>([] { return 200; }, collect);
  // Both answer while the first job of the turn still holds its thread.
  EXPECT_TRUE(other_outcomes.wait_for_count(2));
  EXPECT_EQ(turn_outcomes.take().size(), 0u);
  gate.set();

  ASSERT_TRUE(turn_outcomes.wait_for_count(kInTurn));
  for (const auto& o : turn_outcomes.take()) ASSERT_TRUE(o.has_value());
  std::vector<int> submitted(kInTurn);
  std::iota(submitted.begin(), submitted.end(), 0);
  const std::lock_guard lock(ran_mutex);
  EXPECT_EQ(ran, submitted);
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_LE(rt.blocking_thread_count(), 2u);
}

TEST(Runtime, ShutdownDrainsTasksSpawnedWhileDraining) {
  std::atomic<int> ran = 0;
  {
    Runtime rt(Runtime::Options{.workers = 1});
    for (int i = 0; i < 10; ++i) {
      rt.spawn([&] {
        ++ran;
        rt.spawn([&] { ++ran; });
        rt.spawn_blocking<int>([] { return 0; }, [&](error::Expected<int, JobFailure>) { ++ran; });
      });
    }
  }
  EXPECT_EQ(ran.load(), 30);
}

TEST(Runtime, DestroyedRightAfterWorkEnds) {
  // A worker that has just finished may still be watching the queue when shutdown begins; it
  // must notice the shutdown and not go to sleep for good.
  for (int round = 0; round < 200; ++round) {
    Signal done;
    runtime::Runtime rt(Runtime::Options{.workers = static_cast<std::size_t>(1 + round % 3)});
    if (round % 2 == 0) {
      rt.spawn([&] { done.set(); });
    } else {
      rt.spawn_blocking<int>([] { return 0; },
                             [&](error::Expected<int, JobFailure>) { done.set(); });
    }
    ASSERT_TRUE(done.wait());
  }
}

}  // namespace
