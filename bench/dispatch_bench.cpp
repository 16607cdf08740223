// Figures of the dispatcher: one call from request to answer, with its argument decoding.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../tests/support/no_paths.h"
#include "commands/command.h"
#include "commands/dispatcher.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "runtime/runtime.h"
#include "services/download/network.h"

namespace {

// Counts the answers that reach the responders it hands out and lets the benchmark thread block
// until a given number have arrived, so each iteration covers a whole round trip even when the
// answer is delivered from another thread.
class Answered {
 public:
  ipc::Responder responder() {
    // The responder captures this; round_trips declares the Answered before the dispatcher, so the
    // dispatcher is destroyed first and a late answer still finds a live object.
    return [this](ipc::Answer answer) {
      // Touches the answer text so that building it cannot be optimized away.
      benchmark::DoNotOptimize(answer.json.data());
      std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_one();
    };
  }
  void wait_for(std::int64_t count) {
    std::unique_lock lock(mutex_);
    // The predicate covers an answer that arrived before the wait began, and it also covers
    // spurious wakeups.
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t count_ = 0;
};

// Each row names a command and the JSON keys of its arguments in parameter order. Two rows answer
// through Done and one answers at once, which gives the three shapes the benchmarks below call.
commands::CommandTable table() {
  commands::CommandTable rows;
  rows.push_back(commands::task<error::Unit, std::string, bool>(
      "apply", {"themeId", "restartConfirmed"},
      [](const commands::Context&, std::string, bool, commands::Done<error::Unit> done) {
        done(error::Unit{});
      }));
  rows.push_back(commands::task<error::Unit, std::vector<std::uint8_t>>(
      "save", {"imageBytes"},
      [](const commands::Context& context, std::vector<std::uint8_t> bytes,
         commands::Done<error::Unit> done) {
        commands::run_blocking<error::Unit>(
            context, "SAVE_THEME_TASK_FAILED",
            [bytes = std::move(bytes)]() -> error::Result<error::Unit> {
              benchmark::DoNotOptimize(bytes.data());
              return error::Unit{};
            },
            std::move(done));
      }));
  rows.push_back(commands::at_once<error::Unit, std::string>(
      "validate", {"json"},
      [](std::string) -> error::Result<error::Unit> { return error::Unit{}; }));
  return rows;
}

// Requests are strictly one at a time: sent counts dispatched requests, and wait_for(++sent) holds
// the loop until the matching answer has been counted.
void round_trips(benchmark::State& state, const std::string& name, const std::string& args) {
  Answered answered;
  runtime::Runtime rt;
  services::download::Network network;
  commands::Dispatcher dispatcher(
      commands::Context{rt, std::make_shared<test_support::NoPaths>(), network}, table());
  std::int64_t sent = 0;
  for (auto _ : state) {
    dispatcher.dispatch(ipc::IpcRequest{name, args, answered.responder()});
    answered.wait_for(++sent);
  }
  // Counts only argument text. For example, 1000 iterations of the 53-byte apply arguments report
  // 53000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(args.size()) * sent);
}

void BM_TaskCommand(benchmark::State& state) {
  round_trips(state, "apply", R"({"themeId":"aurora-borealis","restartConfirmed":true})");
}
// Wall time is used because the answer can be produced off the benchmark thread, where the main
// thread's CPU time would not see that work.
BENCHMARK(BM_TaskCommand)->UseRealTime();

void BM_AtOnceCommand(benchmark::State& state) {
  round_trips(state, "validate", R"({"json":"{}"})");
}
BENCHMARK(BM_AtOnceCommand)->UseRealTime();

// A task command with a blocking job and a byte list of the given size (the studio's save).
void BM_ByteListThroughBlockingJob(benchmark::State& state) {
  std::string args = R"({"imageBytes":[)";
  // Builds range(0) values of i*7%256. For example, i=0..3 gives 0,7,14,21, and i=37 gives
  // 259%256=3, so the list mixes one- to three-digit numbers.
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    if (i != 0) args += ',';
    args += std::to_string(i * 7 % 256);
  }
  args += "]}";
  round_trips(state, "save", args);
}
// The three sizes are 1024, 1048576 and 16777216 list entries.
BENCHMARK(BM_ByteListThroughBlockingJob)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
