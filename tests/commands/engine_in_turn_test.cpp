// The engine commands that change the engine or the host, sent while another runs: each waits for
// the one before it, and the other commands answer meanwhile.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/answers.h"
#include "engine/shipped_engine_home.h"
#include "platform/engine_fixture.h"
#include "platform/macos/operations.h"
#include "platform/paths.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/command_surface.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Answers;
using test_support::CommandSurface;
using Clock = Answers::Clock;

struct Call {
  std::string name;
  std::string arguments;
};

// Two commands sent at once to the shipped engine, round after round: the host's state and the
// active-theme document must end as running the two one after the other, in either order, leaves
// them, and both must succeed.
class ShippedEngineCommandsAtOnce : public test_support::ShippedEngineHome {
 protected:
  static constexpr int kRounds = 30;
  static constexpr auto kAnswerBound = 60s;

  void SetUp() override {
    ShippedEngineHome::SetUp();
    const auto installed = platform::macos::install(shell_);
    ASSERT_TRUE(installed.has_value()) << installed.error().message;
  }

  // A locally made theme whose name, colours and appearance differ from every other's.
  std::string local_theme(const std::string& id, const std::string& name, const char* surface) {
    auto draft = store_fixture::draft(id, name);
    draft.palette.surface = surface;
    const auto saved =
        services::theme_store::save_local_theme(shell_.app_data, draft, store_fixture::png(64, 32));
    EXPECT_TRUE(saved.has_value()) << saved.error().message;
    return R"({"themeId":")" + id + R"(","restartConfirmed":true})";
  }

  // The host runs its official appearance, and no theme has been staged.
  void host_runs_official() {
    fs::remove_all(platform::active_theme_document(shell_.home).parent_path());
    test_support::write_file(shell_.home / ".kestro" / "kestro-host.state",
                             "running=true\nsession=inactive\n");
  }

  // What the engine left: the host's state, then the active-theme document (if any).
  std::string outcome() const {
    const fs::path document = platform::active_theme_document(shell_.home);
    return test_support::read_file(shell_.home / ".kestro" / "kestro-host.state") + "---\n" +
           (fs::exists(document) ? test_support::read_file(document) : "(no document)");
  }

  // Sends `calls` at once and waits for their answers; true when every one resolved with success.
  bool run_at_once(CommandSurface& commands, const std::vector<Call>& calls, std::string& failure) {
    Answers answers;
    for (const Call& call : calls) {
      EXPECT_TRUE(commands.send(call.name, call.arguments, answers.expect(call.name)));
    }
    if (!answers.wait_for_all(Clock::now() + kAnswerBound)) {
      failure = "no answer within the bound";
      return false;
    }
    for (const auto& entry : answers.entries()) {
      if (!entry.answer.resolved || !nlohmann::json::parse(entry.answer.json).at("success")) {
        failure = entry.label + ": " + entry.answer.json;
        return false;
      }
    }
    return true;
  }

  // The outcome of `first`, then `second`, each waited for, from the host's official appearance.
  std::string serially(CommandSurface& commands, const Call& first, const Call& second) {
    host_runs_official();
    std::string failure;
    EXPECT_TRUE(run_at_once(commands, {first}, failure)) << failure;
    EXPECT_TRUE(run_at_once(commands, {second}, failure)) << failure;
    return outcome();
  }
};

TEST_F(ShippedEngineCommandsAtOnce, EndAsOneOfTheTwoOrdersWould) {
  const Call dusk{"apply_installed_theme", local_theme("local-00000000000a", "Dusk", "#10121a")};
  const Call dawn{"apply_installed_theme", local_theme("local-00000000000b", "Dawn", "#fdf6e3")};
  const Call restore{"restore_official_appearance", R"({"restartConfirmed":true})"};
  struct Pair {
    const char* label;
    Call first;
    Call second;
  };
  const Pair pairs[] = {{"two applies", dusk, dawn}, {"an apply and a restore", dusk, restore}};

  CommandSurface commands(shell_);
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.label);
    const std::string one_order = serially(commands, pair.first, pair.second);
    const std::string other_order = serially(commands, pair.second, pair.first);
    ASSERT_NE(one_order, other_order);

    int mixed = 0;
    std::string first_mixture;
    for (int round = 0; round < kRounds; ++round) {
      host_runs_official();
      std::string failure;
      const bool succeeded = run_at_once(commands, {pair.first, pair.second}, failure);
      const std::string ended = outcome();
      if (succeeded && (ended == one_order || ended == other_order)) continue;
      if (mixed++ == 0) first_mixture = succeeded ? ended : failure;
      if (failure == "no answer within the bound") break;
    }
    EXPECT_EQ(mixed, 0) << "of " << kRounds << " rounds; the first ended with\n" << first_mixture;
  }
}

// An engine command whose script the test holds: a second engine command waits for it, while
// the status and the theme library answer at once.
TEST(EngineCommandsInTurn, SecondWaitsWhileOthersAnswer) {
  // How long the held script waits for its release, and the test for anything it waits for.
  constexpr auto kBound = 30s;
  // How long the restore is given to (wrongly) run while the install is held; without a turn it
  // answers in a tenth of this.
  constexpr auto kOvertakeBound = 2s;
  test_support::FixtureEngine engine;
  engine.install_copy();
  const fs::path started = engine.root() / "install started";
  const fs::path release = engine.root() / "install released";
  const auto polls = std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count() / 10;
  engine.script_does("install-nimbrel-skin-macos.sh", "installed\n", "", 0,
                     ": >'" + started.string() + "'\nfor ((i = 0; i < " + std::to_string(polls) +
                         "; i++)); do [[ -e '" + release.string() +
                         "' ]] && break; sleep 0.01; done");
  const auto operation_scripts = [&] {
    std::vector<std::string> names;
    for (const auto& call : engine.operation_calls()) names.push_back(fs::path(call[0]).filename());
    return names;
  };

  Answers answers;
  {
    CommandSurface commands(engine.shell);
    // Let go of the held script on every way out, before the runtime waits for its job.
    struct Release {
      fs::path file;
      ~Release() { test_support::write_file(file, ""); }
    } let_go{release};

    EXPECT_TRUE(commands.send("install_engine", "{}", answers.expect("install")));
    const auto started_until = Clock::now() + kBound;
    while (!fs::exists(started) && Clock::now() < started_until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs::exists(started));

    EXPECT_TRUE(commands.send("restore_official_appearance", R"({"restartConfirmed":true})",
                              answers.expect("restore")));
    EXPECT_TRUE(commands.send("engine_status", "{}", answers.expect("status")));
    EXPECT_TRUE(commands.send("list_installed_themes", "{}", answers.expect("list")));
    const auto others_until = Clock::now() + kBound;
    EXPECT_TRUE(answers.wait_for("status", 1, others_until));
    EXPECT_TRUE(answers.wait_for("list", 1, others_until));
    EXPECT_FALSE(answers.wait_for("restore", 1, Clock::now() + kOvertakeBound))
        << "the restore ran while the install's script was held";
    for (const auto& entry : answers.entries()) {
      EXPECT_TRUE(entry.answer.resolved) << entry.label << ": " << entry.answer.json;
      EXPECT_NE(entry.label, "install") << "the install answered while its script was held";
    }
    EXPECT_EQ(operation_scripts(), std::vector<std::string>{"install-nimbrel-skin-macos.sh"});

    test_support::write_file(release, "");
    ASSERT_TRUE(answers.wait_for_all(Clock::now() + kBound));
  }
  std::vector<std::string> order;
  for (const auto& entry : answers.entries()) {
    EXPECT_TRUE(entry.answer.resolved) << entry.label << ": " << entry.answer.json;
    if (entry.label == "install" || entry.label == "restore") order.push_back(entry.label);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"install", "restore"}));
  EXPECT_EQ(operation_scripts(), (std::vector<std::string>{"install-nimbrel-skin-macos.sh",
                                                           "restore-nimbrel-skin-macos.sh"}));
}

}  // namespace
