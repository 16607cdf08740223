// fetch_limited against the curl command-line tool for a 16 MiB body from the same HTTPS server,
// and the download's peak memory against its limit. Runs inside tests/download/netns.sh
// (bench/download_bench.sh), where https://kestro.test/ is the test server.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "runtime/runtime.h"
#include "services/download.h"

extern char** environ;

namespace {

constexpr std::uint64_t kLimit = 16 * 1024 * 1024;
const std::string kUrl = "https://kestro.test/body?size=16777216";
// The same body without a declared length, in 64 KiB chunks: the buffer cannot be reserved.
const std::string kChunkedUrl = kUrl + "&chunked=1&chunk=65536";

// Resident set high-water mark of this process, in bytes.
long peak_rss() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  }
  return 0;
}

long current_rss() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  }
  return 0;
}

// Writing 5 to clear_refs resets the high-water mark to the current resident set.
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_FetchLimited16MiB(benchmark::State& state) {
  const std::string& url = state.range(0) == 0 ? kUrl : kChunkedUrl;
  runtime::Runtime runtime;
  services::download::Network network;
  long worst_peak_over_baseline = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Freed heap memory of the last round goes back to the system first, so that the peak counts
    // what this download touches rather than what the allocator kept.
    malloc_trim(0);
    const long baseline = current_rss();
    reset_peak_rss();
    state.ResumeTiming();
    std::promise<error::Result<services::download::Body>> answer;
    services::download::fetch_limited(runtime, network, url, kLimit,
                                      [&answer](error::Result<services::download::Body> result) {
                                        answer.set_value(std::move(result));
                                      });
    auto result = answer.get_future().get();
    if (!result || result->size() != kLimit) {
      state.SkipWithError(result ? "short body" : result.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(result->data());
    state.PauseTiming();
    worst_peak_over_baseline = std::max(worst_peak_over_baseline, peak_rss() - baseline);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLimit));
  state.counters["peak_over_baseline_MiB"] =
      static_cast<double>(worst_peak_over_baseline) / (1 << 20);
  state.counters["limit_MiB"] = static_cast<double>(kLimit) / (1 << 20);
}
BENCHMARK(BM_FetchLimited16MiB)
    ->ArgName("chunked")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_CurlTool16MiB(benchmark::State& state) {
  const std::string& url = state.range(0) == 0 ? kUrl : kChunkedUrl;
  const char* argv[] = {"curl",    "-sS",    "--fail",    "-o",   "/dev/null",
                        "--proto", "=https", url.c_str(), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start curl");
      return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLimit));
}
BENCHMARK(BM_CurlTool16MiB)
    ->ArgName("chunked")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
