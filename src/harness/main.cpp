// kestro-theme-ipc: serves the system's commands to JSON lines on standard input, one answer line
// per call on standard output, so the command surface can be driven without a window.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/command_host.h"
#include "app/paths.h"
#include "harness/request_line.h"
#include "ipc/ipc.h"
#include "json/json.h"

namespace {

// Writes each answer as one line as soon as it arrives, and knows when every call has had one.
class AnswerLines {
 public:
  void expect_one() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }

  void write(std::uint64_t id, const ipc::Answer& answer) {
    std::string line = "{\"id\":" + std::to_string(id);
    line += answer.resolved ? ",\"resolve\":" : ",\"reject\":";
    line += answer.json;
    line += "}\n";
    {
      std::lock_guard lock(mutex_);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
      --pending_;
    }
    all_answered_.notify_all();
  }

  void wait_for_all() {
    std::unique_lock lock(mutex_);
    all_answered_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_answered_;
  std::uint64_t pending_ = 0;
};

int usage() {
  std::fputs("usage: kestro-theme-ipc --resources DIR\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--resources") return usage();
  std::error_code failure;
  auto resources = std::filesystem::absolute(argv[2], failure);
  if (failure) resources = argv[2];
  auto shell = std::make_shared<app::FixedShellHandle>(std::move(resources), std::getenv("HOME"));

  std::ios::sync_with_stdio(false);
  AnswerLines answers;
  {
    auto commands = app::CommandHost::start(std::move(shell));
    if (!commands) {
      std::fprintf(stderr, "%s\n", commands.error().c_str());
      return 1;
    }
    std::string line;
    std::uint64_t id = 0;
    // This thread reads each line, dispatches it and runs the at-once commands itself, which in
    // the application a worker of the command runtime does: there the GTK thread only hands each
    // page call's text to such a worker and runs none of the system's commands. Task commands are
    // answered from the runtime as they finish.
    while (std::getline(std::cin, line)) {
      const std::uint64_t call = ++id;
      answers.expect_one();
      auto request = harness::parse_request_line(line);
      if (!request) {
        ipc::Answer refusal{false, {}};
        json::write_string(refusal.json, request.error());
        answers.write(call, refusal);
        continue;
      }
      (*commands)->handle(
          ipc::IpcRequest{std::move(request->name), std::move(request->payload),
                          [&answers, call](ipc::Answer answer) { answers.write(call, answer); }});
    }
    answers.wait_for_all();
  }
  return 0;
}
