// Test support: the answers of calls sent through a dispatcher at once, in the order they came.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ipc/ipc.h"

namespace test_support {

// The answers of calls sent at once, with the time each took from its sending.
class Answers {
 public:
  using Clock = std::chrono::steady_clock;

  struct Entry {
    std::string label;
    ipc::Answer answer;
    Clock::duration took;
  };

  ipc::Responder expect(std::string label) {
    const auto sent = Clock::now();
    {
      std::lock_guard lock(mutex_);
      ++expected_;
    }
    return [this, label = std::move(label), sent](ipc::Answer answer) {
      {
        std::lock_guard lock(mutex_);
        entries_.push_back({label, std::move(answer), Clock::now() - sent});
      }
      changed_.notify_all();
    };
  }

  // Waits until `count` answers with `label` have come, or `until` has passed.
  bool wait_for(const std::string& label, std::size_t count, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return with_label(label) >= count; });
  }
  bool wait_for_all(Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return entries_.size() == expected_; });
  }

  std::vector<Entry> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::size_t with_label(const std::string& label) const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.label == label ? 1 : 0;
    return n;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t expected_ = 0;
};

}  // namespace test_support
