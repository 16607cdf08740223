// ThemeManifest::parse_and_validate of a typical manifest, per call.
#include <benchmark/benchmark.h>

#include <string>

#include "domain/manifest.h"

namespace {

// A complete manifest with every field present, including both optional portrait focus values.
const std::string kManifest = R"({
  "schemaVersion": 1,
  "id": "aurora-night",
  "name": "Aurora Night",
  "author": {"name": "Mira Chen", "url": "https://themes.example/mira"},
  "license": {"name": "CC BY 4.0", "redistributionAllowed": true,
              "url": "https://creativecommons.org/licenses/by/4.0/"},
  "artwork": {
    "url": "https://cdn.themes.example/aurora-night/background.png",
    "mime": "image/png",
    "bytes": 3145728,
    "width": 2560,
    "height": 1440,
    "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
  },
  "appearance": "dark",
  "visualPreset": "immersive-gallery",
  "art": {"focusX": 0.3, "focusY": 0.7, "portraitFocusX": 0.5, "portraitFocusY": 0.25,
          "safeArea": "left", "taskMode": "focus"},
  "compatibility": {"platforms": ["macos", "windows"], "minDesktopVersion": "0.2.4",
                    "engineRevision": "a1b2c3d4e5f6"}
})";

// Each iteration covers parsing the text plus validating the result, and a failure stops the
// benchmark with its message.
void BM_ParseAndValidate(benchmark::State& state) {
  for (auto _ : state) {
    auto manifest = domain::manifest::ThemeManifest::parse_and_validate(kManifest);
    if (!manifest) state.SkipWithError(manifest.error().message.c_str());
    benchmark::DoNotOptimize(manifest);
  }
}

void BM_ValidateOnly(benchmark::State& state) {
  // Parsed once outside the loop. If the fixture fails, the benchmark returns before validate is
  // ever reached.
  const auto manifest = domain::manifest::ThemeManifest::parse_and_validate(kManifest);
  if (!manifest) {
    state.SkipWithError(manifest.error().message.c_str());
    return;
  }
  // Only validate on the already parsed manifest is timed, so subtracting this figure from
  // BM_ParseAndValidate gives the parsing share.
  for (auto _ : state) {
    auto valid = manifest->validate();
    benchmark::DoNotOptimize(valid);
  }
}

}  // namespace

// Both run in the default nanosecond unit, so their times compare directly.
BENCHMARK(BM_ParseAndValidate);
BENCHMARK(BM_ValidateOnly);
BENCHMARK_MAIN();
