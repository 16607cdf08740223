// Calls of the theme commands through the application's dispatcher, with a temporary home.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/paths.h"
#include "commands/command.h"
#include "commands/dispatcher.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "runtime/runtime.h"
#include "services/download/network.h"
#include "support/temp_dir.h"

namespace themes_test {

class Calls {
 public:
  // With `has_home` false the path service has no home directory and fails every path.
  explicit Calls(bool has_home = true)
      : shell_(std::make_shared<app::FixedShellHandle>(home_.path() / "resources",
                                                       has_home ? home_.path().c_str() : nullptr)),
        context_{runtime_, shell_, network_},
        dispatcher_(context_) {}

  std::filesystem::path app_data_dir() const { return app::app_data_dir_in(home_.path()); }

  // Sends one call and waits for its one answer.
  ipc::Answer call(std::string name, std::string arguments) {
    struct Slot {
      std::mutex mutex;
      std::condition_variable changed;
      std::optional<ipc::Answer> answer;
      int times = 0;
    };
    auto slot = std::make_shared<Slot>();
    const bool handled = dispatcher_.dispatch(
        ipc::IpcRequest{std::move(name), std::move(arguments), [slot](ipc::Answer answer) {
                          {
                            std::lock_guard lock(slot->mutex);
                            slot->answer = std::move(answer);
                            ++slot->times;
                          }
                          slot->changed.notify_all();
                        }});
    EXPECT_TRUE(handled);
    std::unique_lock lock(slot->mutex);
    const bool answered =
        slot->changed.wait_for(lock, std::chrono::seconds(60), [&] { return slot->times > 0; });
    EXPECT_TRUE(answered);
    return answered ? *slot->answer : ipc::Answer{false, "no answer"};
  }

  // The answer's JSON when the call resolved; fails the test otherwise.
  std::string resolved(std::string name, std::string arguments) {
    auto answer = call(std::move(name), std::move(arguments));
    EXPECT_TRUE(answer.resolved) << answer.json;
    return answer.json;
  }

  // The rejection's JSON; fails the test when the call resolved.
  std::string rejected(std::string name, std::string arguments) {
    auto answer = call(std::move(name), std::move(arguments));
    EXPECT_FALSE(answer.resolved) << answer.json.substr(0, 400);
    return answer.json;
  }

 private:
  test_support::TempDir home_;
  runtime::Runtime runtime_;
  services::download::Network network_;
  std::shared_ptr<const ipc::ShellHandle> shell_;
  commands::Context context_;
  commands::Dispatcher dispatcher_;
};

}  // namespace themes_test
