// Figures of the theme library: listing 1,000 themes against plainly reading the same files,
// reading a 16 MiB artwork with its JSON answer against reading the file alone, and what the
// flushes to disk cost an install. Compare the listing's figures as the "min" aggregate of
// --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "domain/manifest_json.h"
#include "io/io.h"
#include "json/json.h"
#include "security/image_policy.h"
#include "services/theme_store.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using Bytes = std::vector<std::uint8_t>;

// A PNG signature and header, then `size` bytes in all: the checks read only the header.
Bytes png(std::uint32_t width, std::uint32_t height, std::size_t size) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  for (const int b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) out.push_back(static_cast<std::uint8_t>(b));
  for (std::size_t i = out.size(); i < size; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
  return out;
}

domain::manifest::ThemeManifest manifest_for(const std::string& id, const Bytes& art) {
  using namespace domain::manifest;
  const auto image = security::image_policy::inspect_image_bytes(art);
  ThemeManifest m;
  m.schemaVersion = 1;
  m.id = id;
  m.name = "Theme " + id;
  m.author = {"Bench", std::nullopt};
  m.license = {"CC BY 4.0", true, std::nullopt};
  m.artwork = {"https://cdn.themes.example/" + id + ".png",
               image->mime,
               art.size(),
               image->width,
               image->height,
               image->sha256};
  m.appearance = Appearance::Dark;
  m.visualPreset = VisualPreset::Minimal;
  m.art = {0.5f, 0.5f, std::nullopt, std::nullopt, SafeArea::Left, TaskMode::Ambient};
  m.compatibility = {{Platform::Macos}, "0.2.4", "a1b2c3d"};
  return m;
}

domain::local_theme::LocalThemeDraft local_draft(const std::string& id) {
  using namespace domain::local_theme;
  LocalThemeDraft d;
  d.id = id;
  d.name = "Local " + id;
  d.eyebrow = "Studio";
  d.headline = "Quiet water";
  d.description = "A calm evening.";
  d.focusX = 0.4f;
  d.focusY = 0.6f;
  d.safeArea = LocalSafeArea::Left;
  d.palette = {
      LocalAppearance::Dark, "#7f78dd", "#101218", "#1b1e27", "#f4f5f8", "#9aa0b4", "#2a2f3d"};
  return d;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// A copy of `source` under `id`: the files of the stored theme with its id replaced.
void clone_theme(const fs::path& library, const std::string& source, const std::string& id) {
  fs::create_directory(library / id);
  for (const auto& entry : fs::directory_iterator(library / source)) {
    std::string text = slurp(entry.path());
    if (entry.path().extension() == ".json") replace_all(text, source, id);
    std::ofstream(library / id / entry.path().filename(), std::ios::binary) << text;
  }
}

// The quickest of the repetitions: on a shared machine the other figures mostly measure the load.
double fastest(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

class Library {
 public:
  Library() {
    std::string pattern = (fs::temp_directory_path() / "kt-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~Library() { fs::remove_all(root_); }
  const fs::path& app() const { return root_; }

 private:
  fs::path root_;
};

// 1,000 themes, half of them local, made once for the listing benchmarks.
const Library& thousand_themes() {
  static const Library library = [] {
    Library made;
    const Bytes art = png(1920, 1080, 4096);
    if (!ts::install_verified_theme(made.app(), manifest_for("web-0000", art), art)) std::abort();
    if (!ts::save_local_theme(made.app(), local_draft("local-000000000000"), art)) std::abort();
    const auto lib = made.app() / "themes";
    char id[32];
    for (int i = 1; i < 500; ++i) {
      std::snprintf(id, sizeof id, "web-%04d", i);
      clone_theme(lib, "web-0000", id);
      std::snprintf(id, sizeof id, "local-%012d", i);
      clone_theme(lib, "local-000000000000", id);
    }
    return made;
  }();
  return library;
}

void BM_ListInstalledThemes(benchmark::State& state) {
  const auto& library = thousand_themes();
  for (auto _ : state) {
    auto listed = ts::list_installed_themes(library.app());
    if (!listed || listed->size() != 1000) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_ListInstalledThemes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The floor: every directory's metadata, every manifest and every local document read, nothing
// parsed or checked.
void BM_PlainlyReadTheSameFiles(benchmark::State& state) {
  const auto lib = thousand_themes().app() / "themes";
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& entry : fs::directory_iterator(lib)) {
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      total += slurp(entry.path() / "manifest.json").size();
      if (::stat((entry.path() / "theme.json").c_str(), &info) == 0) {
        total += slurp(entry.path() / "theme.json").size();
      }
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainlyReadTheSameFiles)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

const Library& large_artwork() {
  static const Library library = [] {
    Library made;
    const Bytes art = png(4096, 4096, 16 * 1024 * 1024);
    if (!ts::install_verified_theme(made.app(), manifest_for("large", art), art)) std::abort();
    return made;
  }();
  return library;
}

void BM_ReadArtwork16MiBWithJsonAnswer(benchmark::State& state) {
  const auto& library = large_artwork();
  for (auto _ : state) {
    auto artwork = ts::read_installed_theme_artwork(library.app(), "large");
    if (!artwork) state.SkipWithError("read failed");
    std::string answer = json::to_compact(*artwork);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(state.iterations() * 16 * 1024 * 1024);
}
BENCHMARK(BM_ReadArtwork16MiBWithJsonAnswer)->Unit(benchmark::kMillisecond);

void BM_ReadArtwork16MiBOnly(benchmark::State& state) {
  const auto& library = large_artwork();
  for (auto _ : state) {
    auto artwork = ts::read_installed_theme_artwork(library.app(), "large");
    benchmark::DoNotOptimize(artwork);
  }
  state.SetBytesProcessed(state.iterations() * 16 * 1024 * 1024);
}
BENCHMARK(BM_ReadArtwork16MiBOnly)->Unit(benchmark::kMillisecond);

void BM_ReadFile16MiBAlone(benchmark::State& state) {
  const auto file = large_artwork().app() / "themes" / "large" / "background.png";
  for (auto _ : state) {
    auto bytes = io::read_stored_file_at<Bytes>(AT_FDCWD, file, domain::manifest::kMaxArtworkBytes,
                                                io::FinalLink::Refuse);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * 16 * 1024 * 1024);
}
BENCHMARK(BM_ReadFile16MiBAlone)->Unit(benchmark::kMillisecond);

// An install over an existing theme: every file flushed, the staging directory before the commit
// and the library after it.
void BM_InstallOverExisting(benchmark::State& state) {
  Library library;
  const Bytes art = png(1920, 1080, static_cast<std::size_t>(state.range(0)));
  const auto manifest = manifest_for("bench", art);
  for (auto _ : state) {
    if (!ts::install_verified_theme(library.app(), manifest, art)) state.SkipWithError("install");
  }
}
BENCHMARK(BM_InstallOverExisting)
    ->Arg(64 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// The same file work without a single flush: the price of durability is the difference.
void BM_SameWritesWithoutFlush(benchmark::State& state) {
  Library library;
  const Bytes art = png(1920, 1080, static_cast<std::size_t>(state.range(0)));
  const std::string manifest = json::to_pretty(manifest_for("bench", art));
  const auto lib = library.app() / "themes";
  fs::create_directories(lib / "bench");
  for (auto _ : state) {
    const auto staging = lib / ".bench.install-x";
    fs::create_directory(staging);
    std::ofstream(staging / "background.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(art.data()), static_cast<std::streamsize>(art.size()));
    std::ofstream(staging / "manifest.json", std::ios::binary) << manifest;
    fs::rename(lib / "bench", lib / ".bench.backup-x");
    fs::rename(staging, lib / "bench");
    fs::remove_all(lib / ".bench.backup-x");
  }
}
BENCHMARK(BM_SameWritesWithoutFlush)
    ->Arg(64 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
