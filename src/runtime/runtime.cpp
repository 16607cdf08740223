#include "runtime/runtime.h"

#include <algorithm>
#include <system_error>

#include "text/quoted.h"

namespace runtime {

namespace {
constexpr std::chrono::microseconds kSpinFor{50};
}  // namespace

std::string JobFailure::describe() const {
  std::string text = "task " + std::to_string(id);
  if (cancelled) {
    text += " was cancelled";
  } else if (panic_text) {
    text += " panicked with message ";
    text::append_quoted(text, *panic_text);
  } else {
    text += " panicked";
  }
  return text;
}

// Once the delegated constructor has finished, a throw here still runs the destructor, which
// stops the workers already started.
Runtime::Runtime(Options options) : Runtime(options, Unstarted{}) {
  if (auto started = start_workers(); !started) {
    throw std::system_error(started.error(), "cannot create a runtime worker");
  }
}

error::Expected<std::unique_ptr<Runtime>, std::string> Runtime::start(Options options) {
  std::unique_ptr<Runtime> runtime(new Runtime(options, Unstarted{}));
  if (auto started = runtime->start_workers(); !started) {
    return error::unexpected(started.error().message());
  }
  return runtime;
}

error::Expected<error::Unit, std::error_code> Runtime::start_workers() {
  std::size_t count = options_.workers;
  if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  worker_slots_.reserve(count);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto& slot = *worker_slots_.emplace_back(std::make_unique<WorkerSlot>());
    try {
      workers_.emplace_back([this, &slot] { worker_loop(slot); });
    } catch (const std::system_error& failure) {
      return error::unexpected(failure.code());
    }
  }
  return error::Unit{};
}

Runtime::~Runtime() {
  std::deque<QueuedJob> cancelled;
  {
    std::lock_guard lock(blocking_mutex_);
    blocking_stopping_ = true;
    cancelled.swap(jobs_);
    for (auto& [turn, waiting] : turns_) {
      for (auto& queued : waiting) cancelled.push_back(std::move(queued));
      waiting.clear();
    }
  }
  blocking_wake_.notify_all();
  for (auto& queued : cancelled) finish_blocking(queued.job(queued.id, true));
  cancelled.clear();

  {
    std::unique_lock lock(worker_mutex_);
    stopping_ = true;
    wake_all_idle(lock);
  }
  for (auto& worker : workers_) worker.join();

  std::vector<std::thread> retired;
  {
    std::unique_lock lock(blocking_mutex_);
    blocking_exited_.wait(lock, [this] { return blocking_threads_.empty(); });
    retired.swap(retired_);
  }
  join_retired(retired);
}

void Runtime::spawn(Task task) {
  std::unique_lock lock(worker_mutex_);
  push_task(std::move(task));
}

// With the worker lock held: queues the task and wakes the most recently idle worker.
void Runtime::push_task(Task task) {
  tasks_.push_back(std::move(task));
  queued_.store(tasks_.size(), std::memory_order_relaxed);
  if (tasks_.size() <= spinning_ || idle_workers_.empty()) return;
  WorkerSlot* worker = idle_workers_.back();
  idle_workers_.pop_back();
  worker->notified = true;
  worker->wake.notify_one();
}

void Runtime::wake_all_idle(std::unique_lock<std::mutex>&) {
  for (WorkerSlot* worker : idle_workers_) {
    worker->notified = true;
    worker->wake.notify_one();
  }
  idle_workers_.clear();
}

std::size_t Runtime::blocking_thread_count() const {
  std::lock_guard lock(blocking_mutex_);
  return blocking_threads_.size();
}

void Runtime::submit_blocking(BlockingJob job, std::optional<std::string> turn) {
  {
    std::lock_guard lock(worker_mutex_);
    ++blocking_outstanding_;
  }
  std::vector<std::thread> retired;
  std::optional<QueuedJob> refused;
  {
    std::lock_guard lock(blocking_mutex_);
    const std::uint64_t id = next_job_id_++;
    if (blocking_stopping_) {
      refused.emplace(QueuedJob{id, std::move(job), std::nullopt});
    } else if (turn && !turns_.try_emplace(*turn).second) {
      // Another job of the turn is queued or running: this one waits behind it, threadless.
      auto& waiting = turns_[*turn];
      waiting.push_back(QueuedJob{id, std::move(job), std::move(turn)});
    } else {
      jobs_.push_back(QueuedJob{id, std::move(job), std::move(turn)});
      // Each idle thread takes one queued job; start a thread for the rest, up to the cap.
      if (jobs_.size() > idle_blocking_ &&
          blocking_threads_.size() < options_.max_blocking_threads) {
        try {
          std::thread thread([this] { blocking_loop(); });
          const auto thread_id = thread.get_id();
          blocking_threads_.emplace(thread_id, std::move(thread));
        } catch (const std::system_error&) {
          // Out of threads: a job with no thread to run it would wait forever.
          if (blocking_threads_.empty()) {
            refused.emplace(std::move(jobs_.back()));
            jobs_.pop_back();
            if (refused->turn) turns_.erase(*refused->turn);
          }
        }
      }
    }
    retired.swap(retired_);
  }
  blocking_wake_.notify_one();
  join_retired(retired);
  if (refused) finish_blocking(refused->job(refused->id, true));
}

void Runtime::finish_blocking(Task continuation) {
  std::unique_lock lock(worker_mutex_);
  push_task(std::move(continuation));
  --blocking_outstanding_;
  // While stopping, idle workers wait for the last outstanding job before they exit.
  if (stopping_ && blocking_outstanding_ == 0) wake_all_idle(lock);
}

void Runtime::worker_loop(WorkerSlot& slot) {
  std::unique_lock lock(worker_mutex_);
  bool watched = false;  // this worker has just watched the queue in vain: sleep next
  for (;;) {
    if (tasks_.empty()) {
      if (stopping_ && blocking_outstanding_ == 0) break;
      if (!watched && spinning_ == 0 && !stopping_) {
        ++spinning_;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kSpinFor;
        while (queued_.load(std::memory_order_relaxed) == 0 &&
               std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
        lock.lock();
        --spinning_;
        watched = true;
        continue;  // everything may have changed meanwhile, shutdown included
      }
      watched = false;
      slot.notified = false;
      idle_workers_.push_back(&slot);
      // Whoever sets `notified` has taken this worker off the idle stack.
      slot.wake.wait(lock, [&slot] { return slot.notified; });
      continue;
    }
    watched = false;
    {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.store(tasks_.size(), std::memory_order_relaxed);
      lock.unlock();
      try {
        task();
      } catch (...) {
        // A task that throws ends there; the worker keeps serving the others.
      }
      // `task` and its captures are released here, outside the lock: releasing them may spawn.
    }
    lock.lock();
  }
  // The others may be idle, waiting for a reason to re-check the same condition.
  wake_all_idle(lock);
}

// With the blocking lock held: the job that waits next in `turn`, which the thread that ran the
// turn's last job runs next; none ends the turn.
std::optional<Runtime::QueuedJob> Runtime::next_in_turn(const std::string& turn) {
  const auto waiting = turns_.find(turn);
  if (waiting == turns_.end()) return std::nullopt;
  if (waiting->second.empty()) {
    turns_.erase(waiting);
    return std::nullopt;
  }
  QueuedJob next = std::move(waiting->second.front());
  waiting->second.pop_front();
  return next;
}

void Runtime::blocking_loop() {
  std::unique_lock lock(blocking_mutex_);
  std::optional<QueuedJob> next;  // the next job of the turn whose job just ran here
  for (;;) {
    if (next || !jobs_.empty()) {
      QueuedJob queued = next ? std::move(*next) : std::move(jobs_.front());
      if (next) {
        next.reset();
      } else {
        jobs_.pop_front();
      }
      lock.unlock();
      Task continuation = queued.job(queued.id, false);
      queued.job = nullptr;
      finish_blocking(std::move(continuation));
      lock.lock();
      if (queued.turn) next = next_in_turn(*queued.turn);
      continue;
    }
    if (blocking_stopping_) break;
    ++idle_blocking_;
    const bool woken = blocking_wake_.wait_for(lock, options_.blocking_idle_timeout, [this] {
      return !jobs_.empty() || blocking_stopping_;
    });
    --idle_blocking_;
    if (!woken) break;  // idle for too long: retire
  }
  auto self = blocking_threads_.extract(std::this_thread::get_id());
  retired_.push_back(std::move(self.mapped()));
  lock.unlock();
  blocking_exited_.notify_all();
}

void Runtime::join_retired(std::vector<std::thread>& retired) {
  for (auto& thread : retired) thread.join();
  retired.clear();
}

}  // namespace runtime
