/*
 * Tests the engine commands end to end: each call goes through the application's command table via
 * CommandSurface against a FixtureEngine, whose scripted status output, host state and recorded
 * script calls set up and observe each case. The tests check the exact JSON of resolved answers
 * and rejections, and that some failures stop before any script runs. BrokenShell covers a job
 * that ends by an exception rather than by an error value.
 */
#include "commands/engine.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine_fixture.h"
#include "support/command_surface.h"

namespace {

using namespace std::chrono_literals;
using test_support::FixtureEngine;

// A shell whose path service fails abnormally, so that the blocking job ends by an exception.
class BrokenShell : public test_support::FakeShell {
 public:
  // Throws instead of returning an error value, so the failure escapes the job itself; the last
  // test expects ENGINE_TASK_FAILED whose message carries this exception text.
  error::Expected<std::filesystem::path, std::string> resource_dir() const override {
    throw std::runtime_error("path service gone");
  }
};

class EngineCommands : public ::testing::Test {
 protected:
  // Sends one call through the application's command table and waits for its answer.
  std::optional<ipc::Answer> call(const ipc::ShellHandle& shell, const std::string& name,
                                  const std::string& args) {
    // An empty optional means no answer came within 30 seconds, which is why every test asserts
    // the optional before reading it.
    return test_support::CommandSurface(shell).call(name, args, 30s);
  }

  // Each test gets a fresh fixture, so script calls recorded by one test never show up in
  // another's calls().
  FixtureEngine engine_;
};

TEST_F(EngineCommands, StatusAnswersTheRecord) {
  // The second text comes back as "detail" here and as the rejection message in the failing test,
  // while the printed fields keep their order between the fixture's own platform, installed and
  // injectorAlive fields.
  engine_.status_prints(R"({"session":"active","kestroRunning":true,"themeName":"夜"})", "note");
  auto answer = call(engine_.shell, "engine_status", "{}");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->json,
            R"({"platform":"macos","installed":false,"session":"active","kestroRunning":true,)"
            R"("injectorAlive":false,"themeName":"夜","detail":"note"})");
}

TEST_F(EngineCommands, FailingStatusScriptRejects) {
  // Arguments of "null" are accepted for this command, so the rejection comes from the failing
  // script and not from argument checking.
  engine_.status_prints("", "status exploded", 2);
  auto answer = call(engine_.shell, "engine_status", "null");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->json, R"({"code":"ENGINE_OPERATION_FAILED","message":"status exploded"})");
}

TEST_F(EngineCommands, ConfirmationRequestResolves) {
  engine_.install_copy();
  // A confirmation request is a resolved answer with success false, not a rejection, so callers
  // must read confirmationRequired rather than rely on resolved.
  engine_.host(true, "unknown");
  auto answer = call(engine_.shell, "apply_installed_theme",
                     R"({"themeId":"aurora-dusk","restartConfirmed":false})");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->json, R"({"action":"apply","success":false,"confirmationRequired":true,)"
                          R"("message":"应用主题需要重启 Kestro，未保存的输入可能丢失。"})");
}

TEST_F(EngineCommands, ThemeIdIsJudgedByTheOperationAfterTheStatus) {
  engine_.install_copy();
  auto answer = call(engine_.shell, "apply_installed_theme",
                     R"({"themeId":"Bad Id","restartConfirmed":true})");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_NE(answer->json.find(R"("code":"INVALID_THEME_ID")"), std::string::npos);
  // A single recorded call shows the status script ran before the bad ID was rejected, so the ID
  // is checked by the operation and not during argument parsing.
  EXPECT_EQ(engine_.calls().size(), 1u);  // the status script ran first
}

TEST_F(EngineCommands, RestoreWithoutItsArgumentRunsNothing) {
  auto answer = call(engine_.shell, "restore_official_appearance", "{}");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  // The argument error is a bare JSON string and not a code/message object, and no script runs for
  // it.
  EXPECT_EQ(answer->json,
            "\"invalid args `restartConfirmed` for command `restore_official_appearance`: "
            "command restore_official_appearance missing required key restartConfirmed\"");
  EXPECT_TRUE(engine_.calls().empty());
}

TEST_F(EngineCommands, InstallAndRestoreAnswerTheirOutcomes) {
  auto installed = call(engine_.shell, "install_engine", "{}");
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->json, R"({"action":"install","success":true,"confirmationRequired":false,)"
                             R"("message":"Nimbrel Skin 引擎安装完成。"})");
  auto restored =
      call(engine_.shell, "restore_official_appearance", R"({"restartConfirmed":false})");
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->json, R"({"action":"restore","success":true,"confirmationRequired":false,)"
                            R"("message":"已恢复官方外观。"})");
}

TEST_F(EngineCommands, AbnormalEndOfTheJobIsTaskFailed) {
  BrokenShell shell;
  for (const char* name : {"engine_status", "install_engine"}) {
    SCOPED_TRACE(name);
    auto answer = call(shell, name, "{}");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    // rfind with start position 0 only matches at index 0, so this checks the answer begins with
    // the task-failure prefix.
    EXPECT_EQ(answer->json.rfind(R"({"code":"ENGINE_TASK_FAILED","message":"task )", 0), 0u)
        << answer->json;
    EXPECT_NE(answer->json.find("path service gone"), std::string::npos);
  }
}

}  // namespace
