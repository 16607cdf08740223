/*
 * Tests the macOS status query: which engine copy counts as installed, how the status script's
 * output becomes an EngineStatus, and how script, path and timeout failures are reported. The
 * installed copy under home counts only when its VERSION, visual layer and status script agree
 * with the shipped copy. The status script of whichever copy counts is run once with --json. Files
 * that cannot be read, such as FIFOs, links to devices and oversized files, mean not installed and
 * must not block. status_from_output is called directly to check the per-member parsing rules.
 */
#include "platform/macos/status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "platform/engine_fixture.h"
#include "platform/engine_status.h"

namespace {

using platform::EngineStatus;
using platform::macos::status;
using test_support::FixtureEngine;
using test_support::write_file;

// One case shape is shared by both installed-copy tables: a name, a step that alters the fixture's
// trees, and the expected installed flag.
struct InstalledCase {
  const char* name;
  std::function<void(FixtureEngine&)> arrange;
  bool installed;
};

TEST(MacosStatus, InstalledCopyCountsOnlyWhenItMatches) {
  namespace fs = std::filesystem;
  const std::vector<InstalledCase> cases = {
      {"no installed copy", [](FixtureEngine&) {}, false},
      {"matching copy", [](FixtureEngine& e) { e.install_copy(); }, true},
      {"no VERSION in either copy",
       [](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.shipped_root() / "VERSION");
         fs::remove(e.installed_root() / "VERSION");
       },
       true},
      {"line break only in one VERSION",
       [](FixtureEngine& e) {
         e.install_copy();
         // The shipped VERSION is "2.0.0\n" and this one lacks the line break, yet the copies
         // still match.
         write_file(e.installed_root() / "VERSION", "2.0.0");
       },
       true},
      {"blank VERSION counts as absent",
       [](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.shipped_root() / "VERSION");
         // The shipped VERSION is absent and this one holds only whitespace, and the copies still
         // match, so blank counts as absent.
         write_file(e.installed_root() / "VERSION", " \n\t");
       },
       true},
      {"VERSION only in the shipped copy",
       [](FixtureEngine& e) {
         e.install_copy();
         // A VERSION present on one side and absent on the other is a mismatch.
         fs::remove(e.installed_root() / "VERSION");
       },
       false},
      {"other VERSION",
       [](FixtureEngine& e) {
         e.install_copy();
         write_file(e.installed_root() / "VERSION", "1.9.0\n");
       },
       false},
      {"visual layer differs in one byte",
       [](FixtureEngine& e) {
         e.install_copy();
         write_file(e.installed_root() / "assets" / "nimbrel-skin.css", "body { color: rad; }\n");
       },
       false},
      {"no installed visual layer",
       [](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.installed_root() / "assets" / "nimbrel-skin.css");
       },
       false},
      {"no installed status script",
       [](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.installed_root() / "scripts" / "status-nimbrel-skin-macos.sh");
       },
       false},
      {"installed status script is a link to a regular file",
       [](FixtureEngine& e) {
         e.install_copy();
         const fs::path script = e.installed_root() / "scripts" / "status-nimbrel-skin-macos.sh";
         fs::rename(script, e.root() / "real-status.sh");
         // The installed status script may be a link, as long as it leads to a regular file.
         fs::create_symlink(e.root() / "real-status.sh", script);
       },
       true},
  };
  for (const InstalledCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine;
    c.arrange(engine);
    auto result = status(engine.shell);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->installed, c.installed);
    // The status script of the copy that counts answers.
    const auto calls = engine.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Status scripts sit in root/scripts, so two parent_path steps from a logged script path give
    // the root that was chosen.
    const auto expected_root = c.installed ? engine.installed_root() : engine.shipped_root();
    const auto& call = calls[0];
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(std::filesystem::path(call[0]).parent_path().parent_path(), expected_root);
    EXPECT_EQ(call[1], "--json");
  }
}

// Lets a reader stuck in opening a FIFO below `root` go, so that a blocked call can end.
void release_fifos(const std::filesystem::path& root) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_fifo()) continue;
    const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
}

TEST(MacosStatus, EngineFilesThatCannotBeReadMeanNotInstalledAndNeverBlock) {
  namespace fs = std::filesystem;
  const auto fifo = [](const fs::path& path) {
    fs::remove(path);
    // The ASSERT inside the lambda returns only from the lambda, not from the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  };
  const std::vector<InstalledCase> cases = {
      // Without a shipped "VERSION", an installed one that cannot be read is still no match.
      {"installed VERSION a FIFO",
       [&](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.shipped_root() / "VERSION");
         fifo(e.installed_root() / "VERSION");
       },
       false},
      {"installed VERSION a link to a device",
       [](FixtureEngine& e) {
         e.install_copy();
         fs::remove(e.shipped_root() / "VERSION");
         fs::remove(e.installed_root() / "VERSION");
         fs::create_symlink("/dev/null", e.installed_root() / "VERSION");
       },
       false},
      {"installed visual layer a FIFO",
       [&](FixtureEngine& e) {
         e.install_copy();
         fifo(e.installed_root() / "assets" / "nimbrel-skin.css");
       },
       false},
      {"equal VERSION files over 4 KiB",
       [](FixtureEngine& e) {
         // Both VERSION files are 4097 bytes, one over 4 KiB, so even identical files do not count
         // as a match.
         write_file(e.shipped_root() / "VERSION", std::string(4097, '7'));
         e.install_copy();
       },
       false},
      {"equal visual layers over 1 MiB",
       [](FixtureEngine& e) {
         // The layers are 1 MiB plus one byte and identical on both sides, yet still not a match.
         write_file(e.shipped_root() / "assets" / "nimbrel-skin.css",
                    std::string(1024 * 1024 + 1, ' '));
         e.install_copy();
       },
       false},
  };
  for (const InstalledCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureEngine engine;
    c.arrange(engine);
    // Running status on its own thread turns a blocking read into a 20-second wait instead of a
    // hung test. release_fifos then lets the read finish so get() can return.
    auto pending = std::async(std::launch::async, [&] { return status(engine.shell); });
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      release_fifos(engine.root());
      ADD_FAILURE() << "status blocked on an engine file";
    }
    auto result = pending.get();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->installed, c.installed);
  }
}

struct OutputCase {
  const char* out;
  const char* session;
  bool running;
  bool injector;
  const char* theme;
};

TEST(MacosStatus, EachMemberHasItsOwnRule) {
  // Each member is judged on its own: a missing member or one of the wrong type gets its default
  // ("unknown", false or ""). A root that is not an object gives every default.
  const std::vector<OutputCase> cases = {
      {R"({"session":"active","kestroRunning":true,"injectorAlive":true,"themeName":"春 x"})",
       "active", true, true, "春 x"},
      {"[]", "unknown", false, false, ""},
      {"  42 ", "unknown", false, false, ""},
      {R"({"kestroRunning":"true","injectorAlive":1})", "unknown", false, false, ""},
      {R"({"session":null,"themeName":5,"extra":[1,2]})", "unknown", false, false, ""},
      {R"({"session":{"a":1},"kestroRunning":false,"themeName":null})", "unknown", false, false,
       ""},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.out);
    // The first argument becomes the installed flag, and the third is copied into detail as is.
    auto result = platform::macos::status_from_output(true, c.out, "detail");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result,
              (EngineStatus{"macos", true, c.session, c.running, c.injector, c.theme, "detail"}));
  }
}

TEST(MacosStatus, OutputThatIsNotOneJsonValueFails) {
  // Empty output, two JSON values in a row, and plain text all fail, with a message that gives a
  // position.
  for (const char* out : {"", R"({"a":1}{"b":2})", "session=active"}) {
    SCOPED_TRACE(out);
    auto result = platform::macos::status_from_output(false, out, "");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "INVALID_MANIFEST_JSON");
    EXPECT_NE(result.error().message.find(" at line "), std::string::npos);
  }
}

TEST(MacosStatus, StandardErrorBecomesTheDetail) {
  FixtureEngine engine;
  // The detail is stderr with leading and trailing whitespace removed; the members missing from
  // stdout take their defaults.
  engine.status_prints(R"({"session":"active"})", "  injector restarted\n");
  auto result = status(engine.shell);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->detail, "injector restarted");
  EXPECT_EQ(result->session, "active");
}

TEST(MacosStatus, FailingScriptGivesNoRecord) {
  FixtureEngine engine;
  // A nonzero exit makes the run a failure even though stdout is valid. The message is the trimmed
  // stderr.
  engine.status_prints(R"({"session":"active"})", "status broke\n", 1);
  auto result = status(engine.shell);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), error::CommandError("ENGINE_OPERATION_FAILED", "status broke"));
}

TEST(MacosStatus, PathServiceFailures) {
  FixtureEngine engine;
  // A home failure alone gives HOME_PATH_FAILED.
  engine.shell.home_failure = "unknown path";
  auto no_home = status(engine.shell);
  ASSERT_FALSE(no_home.has_value());
  EXPECT_EQ(no_home.error(), error::CommandError("HOME_PATH_FAILED", "unknown path"));
  engine.shell.resource_failure = "no resource directory";
  // The home failure is still set here, yet the resource error is reported, so the resource path
  // is checked before home. No script runs in either call.
  auto no_resources = status(engine.shell);
  ASSERT_FALSE(no_resources.has_value());
  EXPECT_EQ(no_resources.error(),
            error::CommandError("RESOURCE_PATH_FAILED", "no resource directory"));
  EXPECT_TRUE(engine.calls().empty());
}

TEST(MacosStatus, StatusScriptHasTenSeconds) {
  FixtureEngine engine;
  // The sourced "sleep 15" outlasts the 10-second limit, and the elapsed time must fall between
  // 9.9 and 12 seconds.
  engine.script_does("status-nimbrel-skin-macos.sh", "", "", 0, "sleep 15");
  const auto start = std::chrono::steady_clock::now();
  auto result = status(engine.shell);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            error::CommandError("ENGINE_TIMEOUT", "Nimbrel Skin operation timed out."));
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::seconds(12));
}

TEST(EngineStatusJson, CompactInDeclaredOrder) {
  const EngineStatus record{"macos", true, "active", true, false, "夜 \"x\"", "line one\nline two"};
  // The line break in detail is escaped as \n, and the keys follow declaration order.
  EXPECT_EQ(json::to_compact(record),
            R"({"platform":"macos","installed":true,"session":"active","kestroRunning":true,)"
            R"("injectorAlive":false,"themeName":"夜 \"x\"","detail":"line one\nline two"})");
}

}  // namespace
