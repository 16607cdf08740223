// Saves of one theme that wait for its lock, held by a stopped writer of another process: each
// gives up within the bound, and none keeps the other commands from answering meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/answers.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "json/json.h"
#include "platform/engine_fixture.h"
#include "runtime/runtime.h"
#include "services/download/network.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/stopped_lock_holder.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;
using test_support::Answers;
using Clock = Answers::Clock;
using namespace std::chrono_literals;

std::string save_arguments(const domain::local_theme::LocalThemeDraft& d, const Bytes& image) {
  std::string out = R"({"draft":)" + json::to_compact(d) + R"(,"imageBytes":)";
  json::write_byte_list(out, image);
  return out + "}";
}

TEST(WaitingWriters, OtherCommandsAnswerWhileSavesOfOneThemeWait) {
  constexpr int kWaitingSaves = 80;
  const auto bound = ts::kWriterLockWait;
  const std::string busy_id = "local-0123456789ab";
  test_support::FixtureEngine engine;
  const auto app = engine.shell.app_data;
  const auto art = png(16, 16);
  ASSERT_TRUE(ts::install_verified_theme(app, web_manifest("aurora", "Aurora", art), art));
  test_support::StoppedLockHolder holder(app / "themes" / ("." + busy_id + ".lock"));
  ASSERT_TRUE(holder.holding());

  Answers answers;
  {
    runtime::Runtime runtime;
    services::download::Network network;
    commands::Context context{
        runtime, std::shared_ptr<const ipc::ShellHandle>(std::shared_ptr<void>(), &engine.shell),
        network};
    commands::Dispatcher dispatcher(context, commands::command_table());
    const auto send = [&](std::string name, std::string arguments, std::string label) {
      EXPECT_TRUE(dispatcher.dispatch(
          ipc::IpcRequest{std::move(name), std::move(arguments), answers.expect(label)}));
    };

    const std::string busy_save = save_arguments(draft(busy_id), art);
    for (int i = 0; i < kWaitingSaves; ++i) send("save_local_theme", busy_save, "waiting save");
    std::this_thread::sleep_for(300ms);  // the saves reach the lock

    const std::vector<std::string> others = {"list_installed_themes", "artwork of another theme",
                                             "save of another theme", "engine_status"};
    send("list_installed_themes", "{}", others[0]);
    send("read_installed_theme_artwork", R"({"themeId":"aurora"})", others[1]);
    send("save_local_theme", save_arguments(draft("local-00000000000b"), art), others[2]);
    send("engine_status", "{}", others[3]);
    const auto others_until = Clock::now() + 10s;
    for (const auto& label : others) answers.wait_for(label, 1, others_until);
    // The waiting saves either give up on their own within the bound, or, stalled, are let go
    // here, so that the test fails rather than hangs.
    answers.wait_for("waiting save", kWaitingSaves, Clock::now() + bound + 5s);
    holder.release();
    ASSERT_TRUE(answers.wait_for_all(Clock::now() + 60s));
  }

  double slowest_other = 0;
  double slowest_save = 0;
  int gave_up = 0;
  for (const auto& e : answers.entries()) {
    const double seconds = std::chrono::duration<double>(e.took).count();
    if (e.label == "waiting save") {
      slowest_save = std::max(slowest_save, seconds);
      const auto failure = nlohmann::json::parse(e.answer.json);
      if (!e.answer.resolved && failure.at("code") == "CREATE_THEME_STAGING_FAILED" &&
          failure.at("message") == "Another save of this theme is still in progress." &&
          e.took >= bound && e.took < bound + 2s) {
        ++gave_up;
      }
      continue;
    }
    SCOPED_TRACE(e.label);
    slowest_other = std::max(slowest_other, seconds);
    std::cout << e.label << " answered after " << seconds << " s\n";
    EXPECT_TRUE(e.answer.resolved) << e.answer.json.substr(0, 300);
    EXPECT_LT(e.took, 2s);
  }
  std::cout << kWaitingSaves << " saves waiting for a held lock: " << gave_up
            << " gave up within the bound; slowest answer " << slowest_save
            << " s; slowest other call " << slowest_other << " s\n";
  EXPECT_EQ(gave_up, kWaitingSaves);
}

}  // namespace
