// Test support for the engine bridge: a fake shell handle, and a fixture engine whose scripts
// record their arguments and print what the test chooses, under a temporary home directory.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ipc/shell_handle.h"
#include "support/temp_dir.h"

namespace test_support {

// Each directory answer returns its path field unless the matching failure field is set, in which
// case that text becomes the error. Tests set a failure field to drive the path-error branches of
// the code under test.
class FakeShell : public ipc::ShellHandle {
 public:
  std::filesystem::path resources;
  std::filesystem::path app_data;
  std::filesystem::path home;
  std::optional<std::string> resource_failure;
  std::optional<std::string> app_data_failure;
  std::optional<std::string> home_failure;

  error::Expected<std::filesystem::path, std::string> resource_dir() const override {
    return pick(resources, resource_failure);
  }
  error::Expected<std::filesystem::path, std::string> app_data_dir() const override {
    return pick(app_data, app_data_failure);
  }
  error::Expected<std::filesystem::path, std::string> home_dir() const override {
    return pick(home, home_failure);
  }

 private:
  static error::Expected<std::filesystem::path, std::string> pick(
      const std::filesystem::path& path, const std::optional<std::string>& failure) {
    if (failure) return error::unexpected(*failure);
    return path;
  }
};

// Each name gets the same recording stub, so the stubs differ only by file name, which picks the
// control files a run reads.
inline constexpr const char* kScriptNames[] = {
    "status-nimbrel-skin-macos.sh",  "install-nimbrel-skin-macos.sh",
    "restore-nimbrel-skin-macos.sh", "load-image-theme-macos.sh",
    "start-nimbrel-skin-macos.sh",   "switch-theme-macos.sh"};

// One recorded script run: the script's path, then its arguments.
using Call = std::vector<std::string>;

class FixtureEngine {
 public:
  // Everything lives under one temporary directory: app for resources, data, home and control. The
  // shipped VERSION ends in a line break, and the status tests rely on that. The default status
  // output reports the host as not running with an inactive session, until a test calls host or
  // status_prints.
  FixtureEngine() {
    shell.resources = dir_.path() / "app";
    shell.app_data = dir_.path() / "data";
    shell.home = dir_.path() / "home";
    std::filesystem::create_directories(shell.home);
    std::filesystem::create_directories(control());
    write_file(shipped_root() / "VERSION", "2.0.0\n");
    write_file(shipped_root() / "assets" / "nimbrel-skin.css", "body { color: red; }\n");
    for (const char* name : kScriptNames) write_fixture_script(shipped_root() / "scripts" / name);
    status_prints(
        R"({"session":"inactive","kestroRunning":false,"injectorAlive":false,"themeName":""})");
  }

  std::filesystem::path shipped_root() const {
    return shell.resources / "resources" / "nimbrel-skin" / "macos";
  }
  std::filesystem::path installed_root() const {
    return shell.home / ".kestro" / "kestro-nimbrel-skin-studio";
  }
  std::filesystem::path script(const char* name) const { return shipped_root() / "scripts" / name; }
  std::filesystem::path control() const { return dir_.path() / "control"; }
  std::filesystem::path root() const { return dir_.path(); }

  // A copy in the home directory that matches the shipped one.
  void install_copy() {
    // Overwrite-existing lets a second install_copy replace the files instead of failing on them.
    std::filesystem::create_directories(installed_root());
    std::filesystem::copy(shipped_root(), installed_root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }

  // What a script prints and how it ends; `extra` is bash run before it exits.
  void script_does(const std::string& name, const std::string& out, const std::string& err = "",
                   int status = 0, const std::string& extra = "") {
    // There are four control files named after the script. The stub reads them on every run, so a
    // later call replaces the earlier behaviour. The .rc file holds the exit status as decimal
    // text.
    write_file(control() / (name + ".out"), out);
    write_file(control() / (name + ".err"), err);
    write_file(control() / (name + ".rc"), std::to_string(status));
    write_file(control() / (name + ".extra"), extra);
  }
  void status_prints(const std::string& json, const std::string& err = "", int status = 0) {
    script_does("status-nimbrel-skin-macos.sh", json, err, status);
  }
  // Builds a status line with the given session and running flag; injectorAlive is always false
  // and themeName is "x".
  void host(bool running, const std::string& session) {
    status_prints(std::string(R"({"session":")") + session + R"(","kestroRunning":)" +
                  (running ? "true" : "false") + R"(,"injectorAlive":false,"themeName":"x"})");
  }

  // Each log line is one run, with fields split by the 0x1F unit separator and the script path
  // first. For example, "/p/s.sh" 0x1F "--json" gives {"/p/s.sh", "--json"}. A run with no
  // arguments gives a one-element call, because the npos substr takes the rest of the line.
  std::vector<Call> calls() const {
    std::vector<Call> result;
    std::istringstream lines(read_file(log()));
    std::string line;
    while (std::getline(lines, line)) {
      Call call;
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = line.find('\x1f', start);
        call.push_back(line.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      result.push_back(std::move(call));
    }
    return result;
  }
  // The recorded calls without the status script's.
  std::vector<Call> operation_calls() const {
    std::vector<Call> result;
    for (Call& call : calls()) {
      // Filtering by file name drops runs of both the shipped and the installed status script.
      if (std::filesystem::path(call[0]).filename() != "status-nimbrel-skin-macos.sh") {
        result.push_back(std::move(call));
      }
    }
    return result;
  }

  FakeShell shell;

 private:
  std::filesystem::path log() const { return dir_.path() / "calls.log"; }

  // The stub appends $0 and its arguments to the log. It prints .out to stdout and .err to stderr,
  // then sources .extra in the same shell, so extra code can sleep or exit early. Finally it exits
  // with the .rc value, or 0 when that file is absent. The control and log paths are embedded in
  // single quotes.
  void write_fixture_script(const std::filesystem::path& path) const {
    const std::string ctl = control().string();
    write_script(path,
                 "name=$(basename \"$0\")\n"
                 "{ printf '%s' \"$0\"; printf '\\x1f%s' \"$@\"; printf '\\n'; } >>'" +
                     log().string() +
                     "'\n"
                     "ctl='" +
                     ctl +
                     "'\n"
                     "[[ -f \"$ctl/$name.out\" ]] && cat \"$ctl/$name.out\"\n"
                     "[[ -f \"$ctl/$name.err\" ]] && cat \"$ctl/$name.err\" >&2\n"
                     "[[ -f \"$ctl/$name.extra\" ]] && source \"$ctl/$name.extra\"\n"
                     "exit \"$(cat \"$ctl/$name.rc\" 2>/dev/null || echo 0)\"");
  }

  TempDir dir_;
};

}  // namespace test_support
