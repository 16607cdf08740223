// Test support: the command surface of one process over a shell handle that the test owns, as
// the application wires it: a runtime, the download network and the dispatcher of the
// application's command table.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "runtime/runtime.h"
#include "services/download/network.h"
#include "services/theme_store/writer_wait.h"

namespace test_support {

class CommandSurface {
 public:
  // `writer_lock_wait`: how long one holder of a theme's writer lock may keep it before that
  // theme's saves and installs give up on it.
  explicit CommandSurface(
      const ipc::ShellHandle& shell,
      std::chrono::steady_clock::duration writer_lock_wait = services::theme_store::kWriterLockWait)
      : context_{runtime_, std::shared_ptr<const ipc::ShellHandle>(std::shared_ptr<void>(), &shell),
                 network_, writer_lock_wait},
        dispatcher_(context_, commands::command_table()) {}

  // False (and nothing answered) for a name outside the command table.
  bool send(std::string name, std::string arguments, ipc::Responder responder) {
    return dispatcher_.dispatch(
        ipc::IpcRequest{std::move(name), std::move(arguments), std::move(responder)});
  }

  // Sends one call and waits for its answer; nothing when none came within `bound`.
  std::optional<ipc::Answer> call(std::string name, std::string arguments,
                                  std::chrono::milliseconds bound) {
    // Shared with the responder, which may still be called once the wait has given up.
    struct Waiting {
      std::mutex mutex;
      std::condition_variable answered;
      std::optional<ipc::Answer> answer;
    };
    const auto waiting = std::make_shared<Waiting>();
    const bool known = send(name, std::move(arguments), [waiting](ipc::Answer answer) {
      std::lock_guard lock(waiting->mutex);
      waiting->answer = std::move(answer);
      waiting->answered.notify_all();
    });
    EXPECT_TRUE(known) << name;
    std::unique_lock lock(waiting->mutex);
    waiting->answered.wait_for(lock, bound, [&] { return waiting->answer.has_value(); });
    return waiting->answer;
  }

 private:
  runtime::Runtime runtime_;
  services::download::Network network_;
  commands::Context context_;
  commands::Dispatcher dispatcher_;
};

}  // namespace test_support
