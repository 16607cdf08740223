// Figures of the reads of stored files against planted files: peak memory and time of each read
// of an endless or huge file (each in a child process under a 2 GiB address-space cap and a 10 s
// limit, so a read that would exhaust the machine ends early and says so), and how many reads by
// id and listings report a whole theme as corrupt while saves of that theme commit.
// Usage: planted_files_bench [saves, default 200]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../tests/domain/local_theme_fixture.h"
#include "../tests/security/image_fixtures.h"
#include "domain/local_theme.h"
#include "platform/macos/active_theme.h"
#include "platform/macos/status.h"
#include "services/theme_store.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr rlim_t kAddressCap = rlim_t{2} << 30;
constexpr int kLimitSeconds = 10;

domain::local_theme::LocalThemeDraft draft(const std::string& id, const std::string& name) {
  auto d = local_theme_fixture::valid();
  d.id = id;
  d.name = name;
  return d;
}

Bytes png(int seed) {
  Bytes out = image_fixtures::png(64, 32);
  out.insert(out.end(), 4096, static_cast<std::uint8_t>(seed));
  return out;
}

void sparse(const fs::path& file, off_t size) {
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) std::perror("sparse file");
  ::close(fd);
}

// /dev/zero as a device node of its own; false where making nodes is not allowed.
bool zero_node(const fs::path& file) {
  fs::create_directories(file.parent_path());
  return ::mknod(file.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) == 0;
}

// Runs `read` in a child process under the caps; prints what it answered, its peak memory and
// its time. `release` runs in the parent when the limit passes, before the child is killed.
void measure(const char* name, const std::function<std::string()>& read,
             const std::function<void()>& release = {}) {
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit cap{kAddressCap, kAddressCap};
    ::setrlimit(RLIMIT_AS, &cap);
    std::string answer;
    try {
      answer = read();
    } catch (const std::bad_alloc&) {
      answer = "out of memory (std::bad_alloc)";
    }
    std::printf("  answer: %s\n", answer.c_str());
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  bool hung = false;
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (Clock::now() - start > std::chrono::seconds(kLimitSeconds)) {
      hung = true;
      if (release) release();
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-58s %s peak %7.1f MiB  %6.3f s\n", name,
              hung                  ? "HUNG (killed at the limit)"
              : WIFSIGNALED(status) ? "killed by a signal      "
                                    : "answered                ",
              static_cast<double>(usage.ru_maxrss) / 1024.0, seconds);
}

template <class R>
std::string outcome(const R& result) {
  if (result) return "success";
  return result.error().code + ": " + result.error().message;
}

void planted_files(const fs::path& root) {
  std::printf("Planted files (cap %llu MiB of address space, limit %d s):\n",
              static_cast<unsigned long long>(kAddressCap >> 20), kLimitSeconds);
  const fs::path app = root / "app";
  const fs::path themes = app / "themes";

  measure("baseline: listing of an empty library",
          [&] { return outcome(ts::list_installed_themes(root / "none")); });

  fs::create_directories(themes / "zero-link");
  fs::create_symlink("/dev/zero", themes / "zero-link" / "manifest.json");
  measure("listing: manifest.json a link to /dev/zero",
          [&] { return outcome(ts::list_installed_themes(app)); });
  fs::remove_all(themes);

  sparse(themes / "sparse" / "manifest.json", off_t{64} << 30);
  measure("read by id: manifest.json a sparse 64 GiB file",
          [&] { return outcome(ts::read_installed_theme_artwork(app, "sparse")); });
  fs::remove_all(themes);

  if (zero_node(themes / "zero-node" / "manifest.json")) {
    measure("read by id: manifest.json a /dev/zero node",
            [&] { return outcome(ts::read_installed_theme_artwork(app, "zero-node")); });
  } else {
    std::printf("read by id: manifest.json a /dev/zero node: skipped (no device nodes here)\n");
  }
  fs::remove_all(themes);

  if (zero_node(themes / "local-00000000000a" / "theme.json")) {
    measure("local save: theme.json a /dev/zero node", [&] {
      return outcome(ts::save_local_theme(app, draft("local-00000000000a", "Planted"), png(1)));
    });
  } else {
    std::printf("local save: theme.json a /dev/zero node: skipped (no device nodes here)\n");
  }
  fs::remove_all(themes);

  const fs::path engine = root / "engine";
  fs::create_directories(engine);
  fs::create_symlink("/dev/zero", engine / "VERSION");
  measure("engine status: VERSION a link to /dev/zero", [&] {
    const auto version = platform::macos::engine_version(engine);
    return version ? "version of " + std::to_string(version->size()) + " bytes" : "no version";
  });
  fs::remove(engine / "VERSION");

  const fs::path fifo = engine / "VERSION";
  ::mkfifo(fifo.c_str(), 0644);
  measure(
      "engine status: VERSION a FIFO",
      [&] {
        const auto version = platform::macos::engine_version(engine);
        return version ? "a version" : "no version";
      },
      [&] {
        // Lets a reader stuck in open() go, so that the child can be reaped.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      });
  fs::remove(fifo);

  const fs::path home = root / "home";
  sparse(
      home / "Library" / "Application Support" / "KestroNimbrelSkinStudio" / "theme" / "theme.json",
      off_t{64} << 30);
  measure("active theme: document a sparse 64 GiB file", [&] {
    return outcome(
        platform::macos::write_active_theme_at(home, platform::macos::ActiveThemePatch{}));
  });
}

// A writer saves one local theme `saves` times, alternating two versions that differ in name and
// artwork; a reader reads the same id (listing, read for editing, artwork read in turn) until the
// writer is done. Every theme on disk is whole, so every failure counted here reports a whole
// theme as corrupt.
void racing_reads(const fs::path& root, int saves) {
  const fs::path app = root / "race";
  const std::string id = "local-0000000000aa";
  const Bytes art[2] = {png(1), png(2)};
  if (auto saved = ts::save_local_theme(app, draft(id, "Version A"), art[0]); !saved) {
    std::printf("first save failed: %s\n", saved.error().message.c_str());
    return;
  }
  std::atomic<bool> writing{true};
  std::atomic<int> failed_saves{0};
  std::thread writer([&] {
    for (int i = 1; i <= saves; ++i) {
      if (!ts::save_local_theme(app, draft(id, i % 2 ? "Version B" : "Version A"), art[i % 2]))
        ++failed_saves;
    }
    writing = false;
  });
  std::map<std::string, int> failures;
  int reads = 0;
  int failed_reads = 0;
  const auto count = [&](const std::string& kind, const auto& result) {
    ++reads;
    if (result) return;
    ++failed_reads;
    ++failures[kind + " " + result.error().code];
  };
  const auto start = Clock::now();
  while (writing) {
    count("listing", ts::list_installed_themes(app));
    count("read for edit", ts::read_installed_theme_for_edit(app, id));
    count("artwork read", ts::read_installed_theme_artwork(app, id));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  std::printf(
      "\nReads racing %d saves of the same id (%d saves failed): %d of %d reads failed"
      " (%.2f s)\n",
      saves, failed_saves.load(), failed_reads, reads, seconds);
  for (const auto& [what, n] : failures) std::printf("  %5d  %s\n", n, what.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = argc > 1 ? std::atoi(argv[1]) : 200;
  char pattern[] = "/tmp/planted-files-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  planted_files(root);
  racing_reads(root, saves);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
