// Figures of the asynchronous runtime: the cost of a task and of a blocking round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/runtime.h"

namespace {

// Counts finished work and lets the benchmark thread wait for a given count.
class Finished {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_one();
  }
  void wait_for(std::int64_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t count_ = 0;
};

void BM_SpawnRoundTrip(benchmark::State& state) {
  // Workers: 1 keeps one thread warm; 0 is the application's choice, one per hardware thread.
  runtime::Runtime rt(
      runtime::Runtime::Options{.workers = static_cast<std::size_t>(state.range(0))});
  Finished finished;
  std::int64_t sent = 0;
  for (auto _ : state) {
    rt.spawn([&] { finished.add(); });
    finished.wait_for(++sent);
  }
}
BENCHMARK(BM_SpawnRoundTrip)->Arg(1)->Arg(0)->UseRealTime();

void BM_SpawnBurst(benchmark::State& state) {
  runtime::Runtime rt;
  Finished finished;
  std::int64_t sent = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) rt.spawn([&] { finished.add(); });
    sent += state.range(0);
    finished.wait_for(sent);
  }
  state.SetItemsProcessed(sent);
}
BENCHMARK(BM_SpawnBurst)->Arg(1000)->UseRealTime();

void BM_BlockingRoundTrip(benchmark::State& state) {
  runtime::Runtime rt;
  Finished finished;
  std::int64_t sent = 0;
  for (auto _ : state) {
    rt.spawn_blocking<int>([] { return 1; },
                           [&](error::Expected<int, runtime::JobFailure> outcome) {
                             benchmark::DoNotOptimize(outcome.has_value());
                             finished.add();
                           });
    finished.wait_for(++sent);
  }
}
BENCHMARK(BM_BlockingRoundTrip)->UseRealTime();

void BM_BlockingBurst(benchmark::State& state) {
  runtime::Runtime rt;
  Finished finished;
  std::int64_t sent = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      rt.spawn_blocking<int>([] { return 1; },
                             [&](error::Expected<int, runtime::JobFailure>) { finished.add(); });
    }
    sent += state.range(0);
    finished.wait_for(sent);
  }
  state.SetItemsProcessed(sent);
}
BENCHMARK(BM_BlockingBurst)->Arg(256)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
