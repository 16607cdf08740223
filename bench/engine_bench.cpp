// macos::status with a trivial status script, against running the same script through the runner
// and through a bare posix_spawn of /bin/bash: the difference is the copy comparison and the JSON.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "ipc/shell_handle.h"
#include "platform/macos/status.h"
#include "platform/process.h"

// posix_spawn below passes this process's environment to bash.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Creates missing parent directories, then replaces the file's contents byte for byte.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Puts all three directories under one temporary root, so status sees only the fixture tree built
// by Engine.
class BenchShell : public ipc::ShellHandle {
 public:
  fs::path root;
  error::Expected<fs::path, std::string> resource_dir() const override { return root / "app"; }
  error::Expected<fs::path, std::string> app_data_dir() const override { return root / "data"; }
  error::Expected<fs::path, std::string> home_dir() const override { return root / "home"; }
};

// A shipped copy and a matching installed copy, so that every comparison runs.
struct Engine {
  Engine() {
    std::string pattern = (fs::temp_directory_path() / "kt-bench-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer in place, which is why pattern is a mutable string
    // passed by data().
    shell.root = ::mkdtemp(pattern.data());
    const fs::path shipped = shell.root / "app" / "resources" / "nimbrel-skin" / "macos";
    const fs::path installed = shell.root / "home" / ".kestro" / "kestro-nimbrel-skin-studio";
    const std::string css(4096, 'c');
    // Both trees get the same VERSION, the same 4096-byte stylesheet and the same script, so the
    // shipped and installed copies compare equal.
    for (const fs::path& root : {shipped, installed}) {
      write(root / "VERSION", "1.0.0\n");
      write(root / "assets" / "nimbrel-skin.css", css);
      // The script only echoes fixed JSON, so its own run time is close to a process start.
      write(root / "scripts" / "status-nimbrel-skin-macos.sh",
            "echo '{\"session\":\"active\",\"kestroRunning\":true,\"injectorAlive\":true,"
            "\"themeName\":\"x\"}'\n");
    }
    // This is the installed copy's script, the same file the run_fixed and bare bash benchmarks
    // start.
    script = (installed / "scripts" / "status-nimbrel-skin-macos.sh").string();
  }
  // Removes the whole temporary tree, including both copies.
  ~Engine() { fs::remove_all(shell.root); }
  BenchShell shell;
  std::string script;
};

void BM_MacosStatus(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    auto status = platform::macos::status(engine.shell);
    if (!status || !status->installed) state.SkipWithError("status failed");
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_MacosStatus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunFixedSameScript(benchmark::State& state) {
  Engine engine;
  for (auto _ : state) {
    // The script path itself is argv[0] here, while the bare bash case below names /bin/bash and
    // passes the script as its first argument.
    auto run = platform::process::run_fixed({engine.script, "--json"}, 10);
    if (!run) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(run);
  }
}
BENCHMARK(BM_RunFixedSameScript)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareBashSameScript(benchmark::State& state) {
  Engine engine;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's stdout (fd 1) to /dev/null so the echoed JSON stays out of the report. The
  // action set is built once and reused for every spawn.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    char* argv[] = {const_cast<char*>("/bin/bash"), engine.script.data(),
                    const_cast<char*>("--json"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/bash", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    // Only waits for the child to end; its exit status is not checked.
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_BareBashSameScript)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
