// The asynchronous runtime: a pool of workers for tasks and a separate pool for blocking jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error/expected.h"

namespace runtime {

// How a blocking job ended abnormally.
struct JobFailure {
  std::uint64_t id = 0;
  std::optional<std::string> panic_text;  // the text of the escaped exception, if it had one
  bool cancelled = false;
  // "task {id} panicked with message {quoted}", "task {id} panicked", "task {id} was cancelled"
  std::string describe() const;
};

using Task = std::move_only_function<void()>;

// Tasks run on a fixed set of workers and must never block on files or processes; such work goes
// to the blocking pool, whose threads start on demand up to a cap and retire when idle.
//
// Shutdown (the destructor): blocking jobs already running finish; blocking jobs still queued,
// and any submitted while shutting down, are cancelled: their continuation still runs, with a
// JobFailure whose `cancelled` is set, so whoever waits on a job always hears back. Workers drain
// every queued task (including continuations that arrive while draining) before they stop. The
// owner must not submit from outside the runtime once destruction has begun.
class Runtime {
 public:
  struct Options {
    std::size_t workers = 0;  // 0: one per hardware thread
    std::size_t max_blocking_threads = 64;
    std::chrono::milliseconds blocking_idle_timeout = std::chrono::seconds(10);
  };

  // A worker thread that cannot be created throws std::system_error, as std::thread does, after
  // the workers already started have stopped.
  Runtime() : Runtime(Options{}) {}
  explicit Runtime(Options options);
  // The same without the exception: the system's text when a worker thread cannot be created.
  static error::Expected<std::unique_ptr<Runtime>, std::string> start(Options options);
  static error::Expected<std::unique_ptr<Runtime>, std::string> start() { return start({}); }
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker. A task that throws is ended there; the worker goes on.
  void spawn(Task task);

  // Runs `job` on the blocking pool, then `then` on a worker with the job's value, or with a
  // JobFailure when the job threw or was cancelled. No worker waits for the job meanwhile.
  // Jobs are numbered from 1 per runtime, in the order they are submitted.
  template <class T>
  void spawn_blocking(std::move_only_function<T()> job,
                      std::move_only_function<void(error::Expected<T, JobFailure>)> then);

  // The same, in turn with the other jobs of `turn`: jobs of one turn run one at a time, in the
  // order they were submitted, and a job waiting for its turn holds no thread. Jobs that would
  // only wait for one another (writers of one file) thus take one thread between them, however
  // many there are, and leave the pool to everything else.
  template <class T>
  void spawn_blocking_in_turn(std::string turn, std::move_only_function<T()> job,
                              std::move_only_function<void(error::Expected<T, JobFailure>)> then);

  std::size_t worker_count() const { return workers_.size(); }
  // Blocking threads alive right now (busy or idle).
  std::size_t blocking_thread_count() const;

 private:
  struct Unstarted {};
  Runtime(Options options, Unstarted) : options_(options) {}
  error::Expected<error::Unit, std::error_code> start_workers();

  // Runs (or, when `cancelled`, skips) the job and gives back the continuation for a worker.
  using BlockingJob = std::move_only_function<Task(std::uint64_t id, bool cancelled)>;

  struct QueuedJob {
    std::uint64_t id;
    BlockingJob job;
    std::optional<std::string> turn;
  };

  // One per worker. An idle worker waits on its own slot, so a new task can wake the worker that
  // went idle last: it is the one most likely still on a warm CPU.
  struct WorkerSlot {
    std::condition_variable wake;
    bool notified = false;
  };

  template <class T>
  static BlockingJob blocking_job(
      std::move_only_function<T()> job,
      std::move_only_function<void(error::Expected<T, JobFailure>)> then);
  void submit_blocking(BlockingJob job, std::optional<std::string> turn = std::nullopt);
  std::optional<QueuedJob> next_in_turn(const std::string& turn);
  void finish_blocking(Task continuation);
  void push_task(Task task);
  void wake_all_idle(std::unique_lock<std::mutex>& lock);
  void worker_loop(WorkerSlot& slot);
  void blocking_loop();
  void join_retired(std::vector<std::thread>& retired);

  const Options options_;

  // Workers: the task queue and the count of blocking jobs whose continuation is still to come.
  std::mutex worker_mutex_;
  std::deque<Task> tasks_;
  std::vector<WorkerSlot*> idle_workers_;  // a stack: the last to go idle is woken first
  // A worker that runs out of tasks first watches the queue for a moment before it sleeps: a
  // task that arrives meanwhile (the next step of a command) costs no wake-up. One at a time.
  std::size_t spinning_ = 0;
  std::atomic<std::size_t> queued_ = 0;  // tasks_.size(), for watching without the lock
  std::size_t blocking_outstanding_ = 0;
  bool stopping_ = false;
  std::vector<std::unique_ptr<WorkerSlot>> worker_slots_;
  std::vector<std::thread> workers_;

  // Blocking pool.
  mutable std::mutex blocking_mutex_;
  std::condition_variable blocking_wake_;
  std::condition_variable blocking_exited_;
  std::deque<QueuedJob> jobs_;
  std::uint64_t next_job_id_ = 1;
  std::size_t idle_blocking_ = 0;
  bool blocking_stopping_ = false;
  std::unordered_map<std::thread::id, std::thread> blocking_threads_;
  // Every turn with a job queued or running, and the jobs waiting behind that one.
  std::unordered_map<std::string, std::deque<QueuedJob>> turns_;
  std::vector<std::thread> retired_;  // exited on their own, still to be joined
};

template <class T>
void Runtime::spawn_blocking(std::move_only_function<T()> job,
                             std::move_only_function<void(error::Expected<T, JobFailure>)> then) {
  submit_blocking(blocking_job<T>(std::move(job), std::move(then)));
}

template <class T>
void Runtime::spawn_blocking_in_turn(
    std::string turn, std::move_only_function<T()> job,
    std::move_only_function<void(error::Expected<T, JobFailure>)> then) {
  submit_blocking(blocking_job<T>(std::move(job), std::move(then)), std::move(turn));
}

template <class T>
Runtime::BlockingJob Runtime::blocking_job(
    std::move_only_function<T()> job,
    std::move_only_function<void(error::Expected<T, JobFailure>)> then) {
  using Outcome = error::Expected<T, JobFailure>;
  return [job = std::move(job), then = std::move(then)](std::uint64_t id,
                                                        bool cancelled) mutable -> Task {
    std::optional<Outcome> outcome;
    if (cancelled) {
      outcome.emplace(error::Unexpected<JobFailure>{JobFailure{id, std::nullopt, true}});
    } else {
      // The one place where an exception may cross: a job's abnormal end becomes a value here.
      try {
        outcome.emplace(job());
      } catch (const std::exception& e) {
        outcome.emplace(
            error::Unexpected<JobFailure>{JobFailure{id, std::string(e.what()), false}});
      } catch (...) {
        outcome.emplace(error::Unexpected<JobFailure>{JobFailure{id, std::nullopt, false}});
      }
    }
    // The job's own captures are released here, on the blocking thread, not on a worker.
    job = nullptr;
    return [then = std::move(then), outcome = std::move(*outcome)]() mutable {
      then(std::move(outcome));
    };
  };
}

}  // namespace runtime
