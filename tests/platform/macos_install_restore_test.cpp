/*
 * Tests the macOS install and restore operations against the fixture engine. Each case sets the
 * host state the status script reports and runs the operation. It then compares the returned
 * EngineOperation (action, success, confirmation flag, message) and the recorded script runs, with
 * status runs filtered out. With the host running, install refuses without running its script, and
 * restore asks for confirmation unless it is already confirmed. A status failure stops every
 * operation before any script runs.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "platform/engine_fixture.h"
#include "platform/macos/operations.h"

namespace {

using platform::EngineOperation;
using test_support::Call;
using test_support::FixtureEngine;

TEST(MacosInstall, OutcomeFollowsTheHost) {
  struct Case {
    const char* name;
    bool running;
    bool installed_before;
    EngineOperation outcome;
    bool script_runs;
  };
  const std::vector<Case> cases = {
      {"host runs", true, false,
       EngineOperation{"install", false, true, "请先保存工作并关闭 Kestro，然后再次点击安装。"},
       false},
      {"host closed", false, false,
       EngineOperation{"install", true, false, "Nimbrel Skin 引擎安装完成。"}, true},
      {"already installed", false, true,
       EngineOperation{"install", true, false, "Nimbrel Skin 引擎安装完成。"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine;
    // The install script still runs when a copy already exists, so an existing copy does not make
    // install skip.
    if (c.installed_before) engine.install_copy();
    engine.host(c.running, "inactive");
    auto result = platform::macos::install(engine.shell);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result, c.outcome);
    std::vector<Call> expected;
    if (c.script_runs) {
      // In every case where install runs, it passes these two flags after the script path.
      expected.push_back({engine.script("install-nimbrel-skin-macos.sh").string(), "--no-launchers",
                          "--no-launch"});
    }
    EXPECT_EQ(engine.operation_calls(), expected);
  }
}

TEST(MacosInstall, FailedScriptIsTheFailure) {
  FixtureEngine engine;
  engine.script_does("install-nimbrel-skin-macos.sh", "copying\n", "disk full\n", 1);
  auto result = platform::macos::install(engine.shell);
  ASSERT_FALSE(result.has_value());
  // The error message is stderr with its trailing line break removed; the "copying" line on stdout
  // plays no part.
  EXPECT_EQ(result.error(), error::CommandError("ENGINE_OPERATION_FAILED", "disk full"));
}

TEST(MacosRestore, ConfirmationAndRestartFollowTheHost) {
  struct Case {
    const char* name;
    bool running;
    bool confirmed;
    bool asks;
    std::vector<std::string> args;  // after the script's path
  };
  // A closed host never asks and restores whether or not the call is confirmed. The restart flag
  // appears only for a running host that was confirmed.
  const std::vector<Case> cases = {
      {"closed, unconfirmed", false, false, false, {"--restore-base-theme"}},
      {"closed, confirmed", false, true, false, {"--restore-base-theme"}},
      {"running, unconfirmed", true, false, true, {}},
      {"running, confirmed", true, true, false, {"--restore-base-theme", "--restart-kestro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine;
    engine.host(c.running, "active");
    auto result = platform::macos::restore(engine.shell, c.confirmed);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    if (c.asks) {
      EXPECT_EQ(*result, (EngineOperation{"restore", false, true,
                                          "恢复官方外观需要重启 Kestro，是否继续？"}));
      EXPECT_TRUE(engine.operation_calls().empty());
    } else {
      EXPECT_EQ(*result, (EngineOperation{"restore", true, false, "已恢复官方外观。"}));
      Call expected = {engine.script("restore-nimbrel-skin-macos.sh").string()};
      expected.insert(expected.end(), c.args.begin(), c.args.end());
      EXPECT_EQ(engine.operation_calls(), std::vector<Call>{expected});
    }
  }
}

TEST(MacosOperations, StatusFailureEndsEveryOperationFirst) {
  FixtureEngine engine;
  // Output that is not JSON makes the status step fail before any operation script starts.
  engine.status_prints("not json");
  auto install = platform::macos::install(engine.shell);
  auto restore = platform::macos::restore(engine.shell, true);
  auto apply = platform::macos::apply_gate(engine.shell, true);
  ASSERT_FALSE(install.has_value());
  ASSERT_FALSE(restore.has_value());
  ASSERT_FALSE(apply.has_value());
  EXPECT_EQ(install.error().code, "INVALID_MANIFEST_JSON");
  EXPECT_EQ(restore.error().code, "INVALID_MANIFEST_JSON");
  EXPECT_EQ(apply.error().code, "INVALID_MANIFEST_JSON");
  EXPECT_TRUE(engine.operation_calls().empty());
}

// Keys come out in declaration order, an inner quote is escaped, and non-ASCII text is written as
// is.
TEST(EngineOperationJson, CompactInDeclaredOrder) {
  EXPECT_EQ(json::to_compact(EngineOperation{"apply", true, false, "已应用主题：春 \"x\""}),
            R"({"action":"apply","success":true,"confirmationRequired":false,)"
            R"("message":"已应用主题：春 \"x\""})");
}

}  // namespace
