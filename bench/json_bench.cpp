// Figures of the JSON record layer against nlohmann::json on the same data: byte-list writing,
// the IPC byte-list argument, and a manifest-sized record.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "json/json.h"

namespace bench {

// Both enums are read and written as the words listed in their json::Enum specializations below.
enum class Look { Light, Dark, Auto };
enum class Os { Macos, Windows };

// Each optional member may be absent, which lets the manifest read exercise both present and
// missing fields.
struct Person {
  std::string name;
  std::optional<std::string> url;
};
struct Terms {
  std::string name;
  bool redistributionAllowed = false;
  std::optional<std::string> url;
};
struct Picture {
  std::string url;
  std::string mime;
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string sha256;
};
struct Placing {
  float focusX = 0;
  float focusY = 0;
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  std::string safeArea;
  std::string taskMode;
};
struct Fit {
  std::vector<Os> platforms;
  std::string minDesktopVersion;
  std::string engineRevision;
};
// Nests the other records, so one read covers nested objects, an enum, optionals, floats, several
// integer widths and a list of enums.
struct Manifest {
  std::uint32_t schemaVersion = 0;
  std::string id;
  std::string name;
  Person author;
  Terms license;
  Picture artwork;
  Look appearance = Look::Light;
  std::string visualPreset;
  Placing art;
  Fit compatibility;
};

}  // namespace bench

template <>
struct json::Enum<bench::Look> {
  static constexpr std::string_view name = "Look";
  static constexpr std::array words = {std::pair{bench::Look::Light, std::string_view("light")},
                                       std::pair{bench::Look::Dark, std::string_view("dark")},
                                       std::pair{bench::Look::Auto, std::string_view("auto")}};
};
template <>
struct json::Enum<bench::Os> {
  static constexpr std::string_view name = "Os";
  static constexpr std::array words = {std::pair{bench::Os::Macos, std::string_view("macos")},
                                       std::pair{bench::Os::Windows, std::string_view("windows")}};
};
template <>
struct json::Record<bench::Person> {
  static constexpr std::string_view name = "Person";
  static constexpr auto members = std::make_tuple(json::field("name", &bench::Person::name),
                                                  json::field("url", &bench::Person::url));
};
template <>
struct json::Record<bench::Terms> {
  static constexpr std::string_view name = "Terms";
  static constexpr auto members =
      std::make_tuple(json::field("name", &bench::Terms::name),
                      json::field("redistributionAllowed", &bench::Terms::redistributionAllowed),
                      json::field("url", &bench::Terms::url));
};
template <>
struct json::Record<bench::Picture> {
  static constexpr std::string_view name = "Picture";
  static constexpr auto members = std::make_tuple(
      json::field("url", &bench::Picture::url), json::field("mime", &bench::Picture::mime),
      json::field("bytes", &bench::Picture::bytes), json::field("width", &bench::Picture::width),
      json::field("height", &bench::Picture::height),
      json::field("sha256", &bench::Picture::sha256));
};
template <>
struct json::Record<bench::Placing> {
  static constexpr std::string_view name = "Placing";
  static constexpr auto members =
      std::make_tuple(json::field("focusX", &bench::Placing::focusX),
                      json::field("focusY", &bench::Placing::focusY),
                      json::field("portraitFocusX", &bench::Placing::portraitFocusX),
                      json::field("portraitFocusY", &bench::Placing::portraitFocusY),
                      json::field("safeArea", &bench::Placing::safeArea),
                      json::field("taskMode", &bench::Placing::taskMode));
};
template <>
struct json::Record<bench::Fit> {
  static constexpr std::string_view name = "Fit";
  static constexpr auto members =
      std::make_tuple(json::field("platforms", &bench::Fit::platforms),
                      json::field("minDesktopVersion", &bench::Fit::minDesktopVersion),
                      json::field("engineRevision", &bench::Fit::engineRevision));
};
template <>
struct json::Record<bench::Manifest> {
  static constexpr std::string_view name = "Manifest";
  static constexpr auto members = std::make_tuple(
      json::field("schemaVersion", &bench::Manifest::schemaVersion),
      json::field("id", &bench::Manifest::id), json::field("name", &bench::Manifest::name),
      json::field("author", &bench::Manifest::author),
      json::field("license", &bench::Manifest::license),
      json::field("artwork", &bench::Manifest::artwork),
      json::field("appearance", &bench::Manifest::appearance),
      json::field("visualPreset", &bench::Manifest::visualPreset),
      json::field("art", &bench::Manifest::art),
      json::field("compatibility", &bench::Manifest::compatibility));
};

namespace {

// 16 MiB = 16777216 bytes, the list length both byte-list benchmarks expect.
constexpr std::size_t kImageBytes = 16 * 1024 * 1024;

const std::vector<std::uint8_t>& image() {
  // Built once on first use and shared by every benchmark that calls image().
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out(kImageBytes);
    std::uint32_t state = 2463534242u;  // xorshift: a spread of one-, two- and three-digit values
    for (auto& byte : out) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Keeps only the low 8 bits of the xorshift state.
      byte = static_cast<std::uint8_t>(state);
    }
    return out;
  }();
  return bytes;
}

const std::string& image_args() {
  static const std::string text = [] {
    // A nested draft object comes before imageBytes, so the parser must pass over it before
    // reaching the list.
    std::string out = R"({"draft":{"revision":1},"imageBytes":)";
    // Writes the 16 Mi bytes as a decimal list with this library's writer, so both parsers read
    // the same text.
    json::write_byte_list(out, image());
    out.push_back('}');
    return out;
  }();
  return text;
}

const std::string& manifest_text() {
  // The text is this library's own pretty output of the record, so BM_ReadManifest and the
  // nlohmann parse see identical input. The aggregate initializers must follow member declaration
  // order.
  static const std::string text = json::to_pretty(bench::Manifest{
      1,
      "aurora-harbour-night",
      "Aurora over the harbour at night",
      {"Lena Marquardt-Okafor", "https://themes.example.org/authors/lena-marquardt-okafor"},
      {"Creative Commons Attribution-ShareAlike 4.0 International", true,
       "https://creativecommons.org/licenses/by-sa/4.0/legalcode"},
      {"https://cdn.themes.example.org/artwork/aurora-harbour-night/v3/aurora-harbour-night.webp",
       "image/webp", 4718592, 5120, 2880,
       "9f2c4e7a1b3d5f6081a2c3e4f5061728394a5b6c7d8e9f00112233445566778"},
      bench::Look::Dark,
      "immersive-gallery",
      {0.62f, 0.41f, 0.35f, 0.28f, "left", "ambient"},
      {{bench::Os::Macos, bench::Os::Windows}, "0.2.4", "4f1c2a9e7b3d"}});
  return text;
}

void BM_WriteByteList(benchmark::State& state) {
  const auto& bytes = image();
  for (auto _ : state) {
    // A fresh string each iteration, so the cost of growing the buffer is included.
    std::string out;
    json::write_byte_list(out, bytes);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts input bytes rather than output text, so the throughput lines up with the nlohmann dump
  // of the same vector.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_NlohmannDumpByteList(benchmark::State& state) {
  // The conversion to nlohmann::json happens once, outside the loop, so only dump is timed.
  const nlohmann::json value = image();
  for (auto _ : state) {
    std::string out = value.dump();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image().size()));
}

void BM_ArgsImageBytes(benchmark::State& state) {
  const auto& text = image_args();
  for (auto _ : state) {
    auto args = json::Args::parse(text);
    // The result has two layers, the lookup and the value, and both are checked before the size is
    // compared with kImageBytes.
    auto bytes = args->get<std::vector<std::uint8_t>>("imageBytes");
    if (!bytes || !*bytes || (*bytes)->size() != kImageBytes) state.SkipWithError("bad read");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParseImageBytes(benchmark::State& state) {
  const auto& text = image_args();
  for (auto _ : state) {
    // Builds nlohmann's whole tree and reads no field, while BM_ArgsImageBytes also extracts the
    // typed vector.
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadManifest(benchmark::State& state) {
  const auto& text = manifest_text();
  for (auto _ : state) {
    // Parses and fills the typed record in one call, and any failure message is passed to
    // SkipWithError.
    auto manifest = json::from_text<bench::Manifest>(text);
    if (!manifest) state.SkipWithError(manifest.error().message.c_str());
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParseManifest(benchmark::State& state) {
  const auto& text = manifest_text();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteManifestPretty(benchmark::State& state) {
  // The record is read once; each iteration only writes it back as pretty text.
  const auto manifest = json::from_text<bench::Manifest>(manifest_text());
  for (auto _ : state) {
    auto text = json::to_pretty(*manifest);
    benchmark::DoNotOptimize(text.data());
  }
}

}  // namespace

BENCHMARK(BM_WriteByteList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpByteList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgsImageBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseImageBytes)->Unit(benchmark::kMillisecond);
// The manifest benchmarks keep the default nanosecond unit, while the byte-list ones use
// milliseconds. Each ratio pair below shares one unit.
BENCHMARK(BM_ReadManifest);
BENCHMARK(BM_NlohmannParseManifest);
BENCHMARK(BM_WriteManifestPretty);

namespace {

// The console report, plus the time of each run kept for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // OO_Defaults includes colour, so colour is used only when stdout is a terminal.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Only per-iteration runs are kept, not aggregates. A later run under the same name
      // overwrites the earlier time.
      if (run.run_type == Run::RT_Iteration)
        cpu_time_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    // Each pair is the nlohmann benchmark followed by its counterpart in this library.
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_NlohmannDumpByteList", "BM_WriteByteList"},
        {"BM_NlohmannParseImageBytes", "BM_ArgsImageBytes"},
        {"BM_NlohmannParseManifest", "BM_ReadManifest"}};
    for (const auto& [theirs, ours] : pairs) {
      const auto a = cpu_time_.find(theirs);
      const auto b = cpu_time_.find(ours);
      // Skips a pair when either benchmark did not run, for example when filtered out, or when our
      // time is not positive, which would break the division.
      if (a == cpu_time_.end() || b == cpu_time_.end() || b->second <= 0) continue;
      // For example, 120 ms against 30 ms prints 4.0x faster.
      std::printf("%-28s %5.1fx faster than %s\n", ours, a->second / b->second, theirs);
    }
  }

 private:
  std::map<std::string, double> cpu_time_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // An unrecognized flag ends the run with status 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Printed after every benchmark has reported, so all recorded times are available.
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
