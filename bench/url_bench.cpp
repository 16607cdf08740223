// Figures of the URL rule on a typical manifest URL and of the parser on small and large inputs
// (time per byte shows whether parsing stays linear).
#include <benchmark/benchmark.h>

#include <string>

#include "security/url_policy.h"
#include "url/url.h"

namespace {

void BM_ValidatePublicHttpsUrl(benchmark::State& state) {
  const std::string text = "https://themes.example.com/packs/aurora-night/1.4.2/manifest.json";
  for (auto _ : state) {
    auto result = security::url_policy::validate_public_https_url(text);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ValidatePublicHttpsUrl);

// A URL of `size` bytes that visits every costly path: segments with dot segments, percent
// signs, non-ASCII bytes and a long query.
std::string long_url(std::size_t size) {
  std::string text = "https://themes.example.com/";
  const std::string unit = "seg%41/./x/../caf\xC3\xA9/";
  while (text.size() + unit.size() < size / 2) text += unit;
  text += "?";
  while (text.size() < size - 5) text += "k=v%&";
  text.resize(size, 'q');
  return text;
}

void BM_ParseBytes(benchmark::State& state) {
  const std::string text = long_url(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto result = url::parse(text);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["ns_per_byte"] =
      benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseBytes)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
