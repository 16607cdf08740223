/*
 * Tests commands::engine::apply_theme against a fixture engine whose scripts record each call and
 * can be told what to do. Before any script runs, the apply checks that the engine is installed,
 * asks for confirmation when a running host is outside its session, and reads and checks the
 * stored theme. A downloaded theme then runs the image script on a private copy of its artwork. A
 * local theme stages with that script, patches the active theme document and restarts. An id with
 * no stored manifest falls back to a shipped preset. Copies live in the app data's copies folder,
 * are locked while in use, and are cleared by later applies.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/engine.h"
#include "domain/local_theme.h"
#include "domain/local_theme_json.h"
#include "domain/manifest.h"
#include "domain/manifest_json.h"
#include "io/fd.h"
#include "json/json.h"
#include "platform/engine_fixture.h"
#include "platform/macos/operations.h"
#include "platform/paths.h"
#include "support/child.h"
#include "support/scoped_env.h"
#include "support/syscall_filter.h"

namespace {

namespace fs = std::filesystem;
using domain::local_theme::LocalThemeDocument;
using domain::manifest::ThemeManifest;
using platform::EngineOperation;
using test_support::Call;
using test_support::FixtureEngine;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::write_file;

// A manifest the apply accepts, with PNG artwork, dark appearance, focus 0.3 and 0.7, left safe
// area and focus task mode. image_args gives the arguments it yields, in which the focus task mode
// appears as "off".
ThemeManifest stored_manifest(const std::string& id, const std::string& name) {
  using namespace domain::manifest;
  ThemeManifest m;
  m.schemaVersion = 1;
  m.id = id;
  m.name = name;
  m.author = {"Mira Chen", std::nullopt};
  m.license = {"CC BY 4.0", true, std::nullopt};
  m.artwork = {"https://cdn.themes.example/aurora.png",
               "image/png",
               1048576,
               2560,
               1440,
               "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"};
  m.appearance = Appearance::Dark;
  m.visualPreset = VisualPreset::ImmersiveGallery;
  m.art = {0.3F, 0.7F, std::nullopt, std::nullopt, SafeArea::Left, TaskMode::Focus};
  m.compatibility = {{Platform::Macos}, "0.2.4", "a1b2c3d"};
  return m;
}

// The local theme document matching stored_manifest. Per the patch test, its copy fills
// brandSubtitle, quote and tagline in that order. Its palette values after the appearance become
// accent and accentAlt, background, panel and panelAlt, text, muted and line. The art's third and
// fourth values are the portrait focus.
LocalThemeDocument local_document(const std::string& id, const std::string& name) {
  using namespace domain::local_theme;
  LocalThemeDocument d;
  d.id = id;
  d.name = name;
  d.artwork = {"background.png",
               "image/png",
               1048576,
               2560,
               1440,
               "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"};
  d.art = {0.3F, 0.7F, 0.25F, 0.5F, LocalSafeArea::Left};
  d.copy = {"眉题", "主标题", "一句描述", name};
  d.palette = {
      LocalAppearance::Dark, "#3a7bff", "#101010", "#202020", "#f0f0f0", "#909090", "#303030"};
  return d;
}

class Apply : public ::testing::Test {
 protected:
  // Every test starts with the engine installed and the host not running, so no confirmation is
  // asked.
  void SetUp() override {
    engine_.install_copy();
    engine_.host(false, "inactive");
  }
  // theme_dir("") is the themes library itself, used as a prefix in operation_calls.
  fs::path theme_dir(const std::string& id) const { return engine_.shell.app_data / "themes" / id; }
  void store(const ThemeManifest& manifest) {
    // Writes only the manifest; any artwork file is written by the test itself.
    write_file(theme_dir(manifest.id) / "manifest.json", json::to_pretty(manifest));
  }
  void store_local(const ThemeManifest& manifest, const LocalThemeDocument& document) {
    store(manifest);
    write_file(theme_dir(manifest.id) / "theme.json", json::to_pretty(document));
  }
  fs::path document() const { return platform::active_theme_document(engine_.shell.home); }
  // The fixture image-theme script stages a document the way the engine does.
  void image_script_stages(const std::string& text) {
    write_file(engine_.root() / "staged.json", text);
    // Replaced whole, as the engine does, so that a concurrent reader never sees half of it.
    const std::string dir = document().parent_path().string();
    // staging.$$ carries the shell's process id, so scripts run at once never share a staging
    // file. mv within the document's folder then replaces the document in one rename, and the
    // concurrent test finds no staging file left.
    engine_.script_does("load-image-theme-macos.sh", "staged\n", "", 0,
                        "mkdir -p '" + dir + "'\ncp '" + (engine_.root() / "staged.json").string() +
                            "' '" + dir + "/staging.$$'\nmv -f '" + dir + "/staging.$$' '" +
                            document().string() + "'");
  }
  // The expected call: the script path at index 0, then each option followed by its value. The
  // artwork is at 2 and the name at 4; appearance, safe area, task mode, focus x and focus y are
  // at 6, 8, 10, 12 and 14.
  std::vector<std::string> image_args(const std::string& name, const char* ext = "png") const {
    return {engine_.script("load-image-theme-macos.sh").string(),
            "--file",
            std::string("background.") + ext,
            "--name",
            name,
            "--appearance",
            "dark",
            "--safe-area",
            "left",
            "--task-mode",
            "off",
            "--focus-x",
            "0.3",
            "--focus-y",
            "0.7"};
  }

  // The calls, each image-script call's artwork reduced to its file name: the script is given a
  // private copy of the artwork, outside the library and gone once the apply has returned.
  std::vector<Call> operation_calls() const {
    std::vector<Call> calls = engine_.operation_calls();
    for (Call& call : calls) {
      if (fs::path(call[0]).filename() != "load-image-theme-macos.sh") continue;
      // call[2] is the value of --file, the artwork path the apply passed.
      const fs::path artwork = call[2];
      EXPECT_FALSE(artwork.string().starts_with(theme_dir("").string())) << artwork;
      EXPECT_FALSE(fs::exists(artwork.parent_path())) << artwork;
      // Reduced to the file name so the call can be compared with image_args.
      call[2] = artwork.filename();
    }
    return calls;
  }

  FixtureEngine engine_;
};

TEST_F(Apply, NotInstalledFailsWhateverTheHost) {
  for (bool running : {false, true}) {
    for (bool confirmed : {false, true}) {
      // A fresh engine that was never installed, unlike the fixture's. Whatever the host state and
      // confirmation, the apply fails and no script runs.
      FixtureEngine engine;
      engine.host(running, "inactive");
      auto result = commands::engine::apply_theme(engine.shell, "aurora-dusk", confirmed);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(),
                error::CommandError("ENGINE_NOT_INSTALLED",
                                    "Install Nimbrel Skin before applying a theme."));
      EXPECT_TRUE(engine.operation_calls().empty());
    }
  }
}

TEST_F(Apply, ConfirmationOnlyForARunningHostOutsideItsSession) {
  struct Case {
    bool running;
    const char* session;
    bool confirmed;
    bool asks;
  };
  // Only a running host whose session is exactly "active" goes on without asking. "Active" still
  // asks, so the comparison is case-sensitive; a confirmation or a closed host skips the question.
  const std::vector<Case> cases = {
      {true, "unknown", false, true},    {true, "inactive", false, true},
      {true, "unknown", true, false},    {true, "active", false, false},
      {false, "inactive", false, false}, {true, "Active", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.session) + (c.running ? " running" : " closed") +
                 (c.confirmed ? " confirmed" : ""));
    FixtureEngine engine;
    engine.install_copy();
    engine.host(c.running, c.session);
    // The invalid id shows the order of checks: a case that asks returns the request, not the id's
    // error.
    auto result = commands::engine::apply_theme(engine.shell, "NOT-an-id", c.confirmed);
    if (c.asks) {
      ASSERT_TRUE(result.has_value());
      // The request comes back as a successful result, not an error, and runs no script.
      EXPECT_EQ(*result, (EngineOperation{"apply", false, true,
                                          "应用主题需要重启 Kestro，未保存的输入可能丢失。"}));
    } else {
      // Past the confirmation the id is judged.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().code, "INVALID_THEME_ID");
    }
    EXPECT_TRUE(engine.operation_calls().empty());
  }
}

TEST_F(Apply, DownloadedThemeRunsTheImageScriptWithItsArguments) {
  // A name with quotes, a space and CJK text must reach the script unchanged, as one argument.
  const std::string name = "Aurora \"北极光\" night";
  store(stored_manifest("aurora-night", name));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  const fs::path seen = engine_.root() / "seen";
  // $2 is the path after --file; copying it shows that the private copy holds the stored artwork's
  // bytes.
  engine_.script_does("load-image-theme-macos.sh", "", "", 0, "cp \"$2\" '" + seen.string() + "'");
  auto result = commands::engine::apply_theme(engine_.shell, "aurora-night", false);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, (EngineOperation{"apply", true, false, "已应用主题：" + name}));
  EXPECT_EQ(operation_calls(), std::vector<Call>{image_args(name)});
  EXPECT_EQ(read_file(seen), "the artwork");
}

TEST_F(Apply, ArgumentFormsOfThePlacement) {
  // Each field is set away from the default manifest's value to show its argument form.
  ThemeManifest manifest = stored_manifest("placed", "Placed");
  manifest.art.focusX = 1.0F;
  manifest.art.focusY = 0.25F;
  manifest.art.taskMode = domain::manifest::TaskMode::Ambient;
  manifest.art.safeArea = domain::manifest::SafeArea::None;
  manifest.appearance = domain::manifest::Appearance::Auto;
  manifest.artwork.mime = "image/jpeg";
  store(manifest);
  ASSERT_TRUE(commands::engine::apply_theme(engine_.shell, "placed", false).has_value());
  const auto calls = operation_calls();
  ASSERT_EQ(calls.size(), 1u);
  // image/jpeg gives a .jpg name, and focus 1.0 is written as 1.
  EXPECT_EQ(calls[0][2], "background.jpg");
  EXPECT_EQ(calls[0][6], "auto");
  EXPECT_EQ(calls[0][8], "none");
  EXPECT_EQ(calls[0][10], "ambient");
  EXPECT_EQ(calls[0][12], "1");
  EXPECT_EQ(calls[0][14], "0.25");
}

TEST_F(Apply, StoredThemeAppliesWhateverTheTemporaryDirectory) {
  store(stored_manifest("aurora-night", "Aurora"));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  const fs::path seen = engine_.root() / "seen";
  engine_.script_does("load-image-theme-macos.sh", "", "", 0, "cp \"$2\" '" + seen.string() + "'");
  write_file(engine_.root() / "a-file", "");
  // TMPDIR is set to a missing directory, a regular file and an unwritable folder. The apply must
  // succeed in each, so it cannot depend on TMPDIR.
  const struct {
    const char* label;
    fs::path tmpdir;
  } cases[] = {
      {"missing", engine_.root() / "missing"},
      {"a file", engine_.root() / "a-file"},
      {"no one may write in it", "/sys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removed first so each case proves that its own copy reached the script.
    fs::remove(seen);
    std::optional<error::Result<EngineOperation>> result;
    {
      const ScopedEnv tmpdir("TMPDIR", c.tmpdir.string());
      // Emplaced inside the block so TMPDIR is restored before the checks, while the result
      // outlives the ScopedEnv.
      result.emplace(commands::engine::apply_theme(engine_.shell, "aurora-night", false));
    }
    if (!result->has_value()) {
      ADD_FAILURE() << result->error().code << ": " << result->error().message;
      continue;
    }
    EXPECT_EQ(read_file(seen), "the artwork");
  }
}

TEST_F(Apply, CopiesFolderThatIsNoFolderIsRefusedByItsPlace) {
  store(stored_manifest("aurora-night", "Aurora"));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  const fs::path copies = engine_.shell.app_data / ".apply-copies";
  const fs::path users = test_support::users_folder(engine_.root() / "user", "apply-");
  const auto kept = test_support::tree_of(users);
  const fs::path nowhere = engine_.root() / "nowhere";
  // Each plant puts something other than a directory at the copies folder. The apply must refuse
  // it without following a link, so nothing is written into the user's folder and the dangling
  // link's target is never made.
  const struct {
    const char* label;
    std::function<void()> plant;
  } cases[] = {
      {"a file", [&] { write_file(copies, ""); }},
      {"a link to a folder of the user's", [&] { fs::create_directory_symlink(users, copies); }},
      {"a link leading nowhere", [&] { fs::create_symlink(nowhere, copies); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes only the link or file left by the previous case, never what a link leads to; on the
    // first pass nothing is there.
    fs::remove(copies);
    c.plant();
    auto result = commands::engine::apply_theme(engine_.shell, "aurora-night", false);
    if (result.has_value()) {
      ADD_FAILURE() << "applied: " << result->message;
    } else {
      EXPECT_EQ(result.error(),
                error::CommandError("READ_THEME_FAILED", "Not a directory: " + copies.string()));
    }
    EXPECT_TRUE(engine_.operation_calls().empty());
    EXPECT_EQ(test_support::tree_of(users), kept);
    EXPECT_FALSE(fs::exists(nowhere));
  }
}

// A folder of the user's mounted at the copies folder fails the apply as a link there does; one
// mounted inside a killed apply's copy keeps everything while the apply goes on.
TEST_F(Apply, FoldersOfTheUsersMountedAmongTheCopiesAreLeftAlone) {
  if (const auto why = test_support::no_private_mounts()) GTEST_SKIP() << *why;
  store(stored_manifest("aurora-night", "Aurora"));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  const fs::path copies = engine_.shell.app_data / ".apply-copies";
  const fs::path users = test_support::users_folder(engine_.root() / "user", "apply-");
  const auto kept = test_support::tree_of(users);
  // An apply killed before it made its lock file left this one.
  const fs::path killed = copies / "apply-killed";
  write_file(killed / "background.png", "the artwork");
  // The mount point inside the killed copy, used by the second case.
  fs::create_directory(killed / "mounted");
  const fs::path outcome = engine_.root() / "outcome";
  // Each place is paired with its expected outcome: an error's code and message, or the success
  // message.
  const struct {
    const char* label;
    fs::path at;
    std::string answer;
  } cases[] = {
      {"at the copies folder", copies,
       "READ_THEME_FAILED: Invalid cross-device link: " + copies.string()},
      {"inside a killed apply's copy", killed / "mounted", "已应用主题：Aurora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The mounts are made inside a child process so they stay confined to it. Its exit status is
    // the lambda's return, 1 when mounting is impossible, and the apply's outcome reaches the
    // parent only through the outcome file.
    const int ran = test_support::in_child([&] {
      if (!test_support::enter_private_mounts() || !test_support::bind_mount(users, c.at)) {
        return 1;
      }
      const auto result = commands::engine::apply_theme(engine_.shell, "aurora-night", false);
      write_file(outcome,
                 result ? result->message : result.error().code + ": " + result.error().message);
      return 0;
    });
    ASSERT_EQ(ran, 0) << "cannot mount";
    EXPECT_EQ(read_file(outcome), c.answer);
    EXPECT_EQ(test_support::tree_of(users), kept);
  }
  // After both cases the stale copy's artwork is gone, so the apply that went on removed it while
  // the mounted folder's files stayed.
  EXPECT_FALSE(fs::exists(killed / "background.png"));
}

// Where openat2 is refused (a kernel before 5.6, a sandbox whose profile predates it), applies
// work as with it, and the copy a killed apply left still goes.
TEST_F(Apply, AppliesWhereOpenat2IsRefused) {
  constexpr int kApplies = 5;
  store(stored_manifest("aurora-night", "Aurora"));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  const fs::path killed = engine_.shell.app_data / ".apply-copies" / "apply-killed";
  // Each entry refuses openat2 in its own way. The refusal is installed only in the child, so the
  // test process keeps the real kernel calls.
  for (const auto& kernel : test_support::kWithoutOpenat2) {
    SCOPED_TRACE(kernel.label);
    // The stale copy is made again for each entry, so each entry shows its own cleanup.
    write_file(killed / "background.png", "the artwork");
    const fs::path first_failure = engine_.root() / "first-failure";
    const int applied = test_support::in_child([&] {
      // 255 marks a filter that could not be installed, apart from any count of applies, which is
      // at most 5.
      if (!test_support::refuse_syscalls(kernel.refusals)) return 255;
      int done = 0;
      for (int i = 0; i < kApplies; ++i) {
        const auto result = commands::engine::apply_theme(engine_.shell, "aurora-night", false);
        if (result) {
          ++done;
        } else if (!fs::exists(first_failure)) {
          // Only the first failure is kept, for the message in the check below.
          write_file(first_failure, result.error().code + ": " + result.error().message);
        }
      }
      return done;
    });
    std::cout << kernel.label << ": " << applied << " of " << kApplies << " applies\n";
    EXPECT_EQ(applied, kApplies) << (fs::exists(first_failure) ? read_file(first_failure) : "");
    EXPECT_FALSE(fs::exists(killed));
    fs::remove(first_failure);
  }
}

// True once `file` exists; false when it did not come within `bound`.
bool appears(const fs::path& file, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(Apply, NextApplyRemovesTheCopiesOfKilledAppliesButNotOfRunningOnes) {
  constexpr auto kBound = std::chrono::seconds(20);
  store(stored_manifest("aurora-night", "Aurora"));
  write_file(theme_dir("aurora-night") / "background.png", "the artwork");
  // The temporary directory is the test's own, so that a copy left there shows too.
  const fs::path tmp = engine_.root() / "tmp";
  fs::create_directories(tmp);
  // Left set for the whole test, so the final check that tmp is empty shows no apply left anything
  // in TMPDIR.
  const ScopedEnv tmpdir("TMPDIR", tmp.string());
  // Each applying process says what its image script does: be killed with its apply, or hold
  // its apply until released. The script records the artwork path it was given.
  const fs::path ctl = engine_.control();
  // $PPID is the applying process that ran the script. The kill mode ends it with SIGKILL
  // mid-apply, and the sleep keeps the script from returning first; the hold mode marks its
  // arrival, then waits for the release file.
  engine_.script_does("load-image-theme-macos.sh", "", "", 0,
                      "printf '%s' \"$2\" >\"$ctl/artwork.$PPID\"\n"
                      "case \"$(cat \"$ctl/mode.$PPID\" 2>/dev/null)\" in\n"
                      "  kill) kill -9 $PPID; sleep 1 ;;\n"
                      "  hold) touch \"$ctl/held.$PPID\"; while [[ ! -e \"$ctl/release\" ]]; do "
                      "sleep 0.01; done ;;\n"
                      "esac");
  auto start_apply = [&](const char* mode) {
    const pid_t child = ::fork();
    if (child == 0) {
      // Written before the apply and keyed by the child's own pid, which the script reads as
      // $PPID.
      write_file(ctl / ("mode." + std::to_string(::getpid())), mode);
      // The child leaves through _exit, which skips the atexit handlers and static destructors of
      // the forked test process.
      const bool ok =
          commands::engine::apply_theme(engine_.shell, "aurora-night", false).has_value();
      ::_exit(ok ? 0 : 1);
    }
    return child;
  };
  auto artwork_of = [&](pid_t pid) {
    return fs::path(read_file(ctl / ("artwork." + std::to_string(pid))));
  };

  std::vector<fs::path> killed;
  for (int i = 0; i < 3; ++i) {
    const pid_t child = start_apply("kill");
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Each child must die by SIGKILL, so its copy is left the way a killed apply leaves it.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    killed.push_back(artwork_of(child));
    ASSERT_EQ(read_file(killed.back()), "the artwork");  // left behind by the kill
  }
  // A link named like a copy, and a link inside a killed apply's copy: each goes as a link, and
  // what it leads to stays.
  const fs::path copies = engine_.shell.app_data / ".apply-copies";
  const fs::path users = test_support::users_folder(engine_.root() / "user", "apply-");
  const auto kept = test_support::tree_of(users);
  // apply-link is named like a copy; the second link sits inside the last killed copy.
  fs::create_directory_symlink(users, copies / "apply-link");
  fs::create_directory_symlink(users, killed.back().parent_path() / "link");
  const pid_t running = start_apply("hold");
  ASSERT_GT(running, 0);
  // Waits at most 20 seconds for the held apply to reach its script.
  const bool held = appears(ctl / ("held." + std::to_string(running)), kBound);
  // held is asserted only after the release and waitpid below, so the child is reaped even when it
  // never arrived.
  if (held) {
    // The running apply holds its lock on a file of its copy, which no other process can take.
    std::vector<fs::path> lock_files;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(artwork_of(running).parent_path())) {
      // Everything else in the running copy's folder that is a real regular file, which should be
      // just the lock file.
      if (entry.path() != artwork_of(running) && !entry.is_symlink() && entry.is_regular_file()) {
        lock_files.push_back(entry.path());
      }
    }
    EXPECT_EQ(lock_files.size(), 1u);
    for (const fs::path& file : lock_files) {
      // A fresh open gives a separate open file description, so this flock competes with the
      // running apply's lock. LOCK_NB makes it fail with EWOULDBLOCK instead of waiting.
      const io::Fd other(::open(file.c_str(), O_RDWR | O_CLOEXEC));
      EXPECT_TRUE(other.open()) << file;
      const int locked = ::flock(other.get(), LOCK_EX | LOCK_NB);
      // errno is saved at once, before the checks can change it.
      const int failure = errno;
      EXPECT_NE(locked, 0) << file;
      EXPECT_EQ(failure, EWOULDBLOCK);
    }
    // A new apply while one is held must succeed, remove every killed copy and leave the running
    // one's artwork. It must also remove both links without touching what they lead to.
    auto next = commands::engine::apply_theme(engine_.shell, "aurora-night", false);
    EXPECT_TRUE(next.has_value()) << next.error().message;
    for (const fs::path& copy : killed) EXPECT_FALSE(fs::exists(copy.parent_path())) << copy;
    EXPECT_EQ(read_file(artwork_of(running)), "the artwork");
    // symlink_status looks at the link itself, not at the user's folder it led to, which must
    // still exist.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copies / "apply-link")));
    EXPECT_EQ(test_support::tree_of(users), kept);
  }
  write_file(ctl / "release", "");
  int status = 0;
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  ASSERT_TRUE(held) << "the running apply never reached its script";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Once released, the held apply removes its own copy.
  EXPECT_FALSE(fs::exists(artwork_of(running).parent_path()));
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Focus values are written as the shortest decimal that reads back as the same float, without an
// exponent. 1e-7 is spelled out, 0.33333334 keeps its eight digits, and negative zero keeps its
// sign.
TEST(FocusText, ShortestDecimalWithoutExponent) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.5F, "0.5"}, {1.0F, "1"},     {0.0F, "0"},          {0.3F, "0.3"},
      {0.7F, "0.7"}, {0.25F, "0.25"}, {1e-7F, "0.0000001"}, {0.33333334F, "0.33333334"},
      {-0.0F, "-0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(platform::macos::focus_text(value), text);
}

TEST_F(Apply, LocalThemeStagesPatchesAndRestarts) {
  const std::string id = "local-0123456789ab";
  // The manifest and the local document share one name; the answer uses it, while the document
  // keeps the staged name.
  store_local(stored_manifest(id, "我的 主题"), local_document(id, "我的 主题"));
  // The staged document holds a colour the local theme lacks, glow, and a focusX, to show what the
  // patch keeps and what it replaces.
  image_script_stages(R"({"name":"staged","colors":{"glow":"#000000"},"art":{"focusX":0.3}})");
  auto result = commands::engine::apply_theme(engine_.shell, id, false);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->message, "已应用主题：我的 主题");
  std::vector<std::string> staged = image_args("我的 主题");
  // For a local theme the image script only stages; the engine is then restarted in a second call.
  staged.push_back("--no-apply");
  EXPECT_EQ(
      operation_calls(),
      (std::vector<Call>{
          staged, {engine_.script("start-nimbrel-skin-macos.sh").string(), "--restart-existing"}}));
  const auto patched = nlohmann::json::parse(read_file(document()));
  EXPECT_EQ(patched.at("name"), "staged");
  EXPECT_EQ(patched.at("quote"), "主标题");
  EXPECT_EQ(patched.at("brandSubtitle"), "眉题");
  EXPECT_EQ(patched.at("tagline"), "一句描述");
  // The staged colours are replaced whole, glow included, by eight keys from the palette; panel
  // and accent each fill two keys.
  EXPECT_EQ(patched.at("colors"), nlohmann::json({{"background", "#101010"},
                                                  {"panel", "#202020"},
                                                  {"panelAlt", "#202020"},
                                                  {"accent", "#3a7bff"},
                                                  {"accentAlt", "#3a7bff"},
                                                  {"text", "#f0f0f0"},
                                                  {"muted", "#909090"},
                                                  {"line", "#303030"}}));
  // The portrait focus comes from the local document, while the staged focusX stays.
  EXPECT_EQ(patched.at("art").at("portraitFocusX"), 0.25);
  EXPECT_EQ(patched.at("art").at("portraitFocusY"), 0.5);
  EXPECT_EQ(patched.at("art").at("focusX"), 0.3);
}

TEST_F(Apply, LocalThemeFailuresStopTheSequence) {
  const std::string id = "local-0123456789ab";
  {
    SCOPED_TRACE("image script fails");
    FixtureEngine engine;
    engine.install_copy();
    write_file(engine.shell.app_data / "themes" / id / "manifest.json",
               json::to_pretty(stored_manifest(id, "n")));
    write_file(engine.shell.app_data / "themes" / id / "theme.json",
               json::to_pretty(local_document(id, "n")));
    const fs::path doc = platform::active_theme_document(engine.shell.home);
    write_file(doc, R"({"a":1})");
    // Exit 4 with a message on stderr: the error carries that message without its newline, the
    // document stays as written, and no restart follows.
    engine.script_does("load-image-theme-macos.sh", "", "cannot stage\n", 4);
    auto result = commands::engine::apply_theme(engine.shell, id, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), error::CommandError("ENGINE_OPERATION_FAILED", "cannot stage"));
    EXPECT_EQ(read_file(doc), R"({"a":1})");
    EXPECT_EQ(engine.operation_calls().size(), 1u);
  }
  {
    SCOPED_TRACE("nothing staged");
    // engine_'s image script was never told to stage, so there is no active document to patch and
    // the apply fails after that one call.
    store_local(stored_manifest(id, "n"), local_document(id, "n"));
    auto result = commands::engine::apply_theme(engine_.shell, id, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "READ_ACTIVE_THEME_FAILED");
    EXPECT_EQ(engine_.operation_calls().size(), 1u);
  }
}

struct StoredFault {
  const char* name;
  std::function<void(const fs::path&)> arrange;  // given the theme directory
  const char* code;
  const char* message;  // empty: not checked
};

TEST_F(Apply, StoredThemeFaultsEndBeforeAnyScript) {
  const std::string id = "local-0123456789ab";
  // Each helper builds a valid document and applies one change to it, so a case breaks exactly one
  // thing.
  auto pretty_manifest = [&](auto change) {
    ThemeManifest m = stored_manifest(id, "n");
    change(m);
    return json::to_pretty(m);
  };
  auto pretty_local = [&](auto change) {
    LocalThemeDocument d = local_document(id, "n");
    change(d);
    return json::to_pretty(d);
  };
  const std::vector<StoredFault> cases = {
      // A link to a regular file that cannot be read: /proc/self/mem fails at offset 0.
      {"manifest cannot be read",
       [](const fs::path& dir) {
         fs::create_directories(dir);
         fs::create_symlink("/proc/self/mem", dir / "manifest.json");
       },
       "READ_THEME_FAILED", "Input/output error"},
      {"local theme cannot be read",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json", pretty_manifest([](ThemeManifest&) {}));
         fs::create_symlink("/proc/self/mem", dir / "theme.json");
       },
       "READ_LOCAL_THEME_FAILED", "Input/output error"},
      {"artwork is no regular file",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json", pretty_manifest([](ThemeManifest&) {}));
         // An ASSERT here returns only from the lambda; the case then runs with whatever was made.
         ASSERT_EQ(::mkfifo((dir / "background.png").c_str(), 0600), 0);
       },
       "READ_THEME_FAILED", "Not a regular file"},
      {"manifest is not JSON", [](const fs::path& dir) { write_file(dir / "manifest.json", "{"); },
       "INVALID_MANIFEST_JSON", ""},
      {"manifest with an undeclared member",
       [](const fs::path& dir) {
         write_file(dir / "manifest.json", R"({"schemaVersion":1,"extra":true})");
       },
       "INVALID_MANIFEST_JSON", ""},
      {"manifest fails validation",
       [&](const fs::path& dir) {
         // Valid JSON whose schema version 2 fails the manifest's check with its own code.
         write_file(dir / "manifest.json",
                    pretty_manifest([](ThemeManifest& m) { m.schemaVersion = 2; }));
       },
       "UNSUPPORTED_SCHEMA_VERSION", ""},
      {"manifest of another id",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json",
                    pretty_manifest([](ThemeManifest& m) { m.id = "local-ffffffffffff"; }));
       },
       "THEME_ID_MISMATCH", "Stored theme ID does not match its directory."},
      {"local theme of another source",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json", pretty_manifest([](ThemeManifest&) {}));
         // A local theme whose source is not local counts as a mismatch with its manifest, as does
         // one with another id below.
         write_file(dir / "theme.json",
                    pretty_local([](LocalThemeDocument& d) { d.source = "remote"; }));
       },
       "LOCAL_THEME_ID_MISMATCH", "Stored local theme does not match its manifest."},
      {"local theme of another id",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json", pretty_manifest([](ThemeManifest&) {}));
         write_file(dir / "theme.json",
                    pretty_local([](LocalThemeDocument& d) { d.id = "local-ffffffffffff"; }));
       },
       "LOCAL_THEME_ID_MISMATCH", ""},
      {"local theme is not JSON",
       [&](const fs::path& dir) {
         write_file(dir / "manifest.json", pretty_manifest([](ThemeManifest&) {}));
         // JSON that is not a local theme document reports the same code as a bad manifest.
         write_file(dir / "theme.json", "[]");
       },
       "INVALID_MANIFEST_JSON", ""},
  };
  for (const StoredFault& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each case, so one case's files never reach the next.
    FixtureEngine engine;
    engine.install_copy();
    c.arrange(engine.shell.app_data / "themes" / id);
    auto result = commands::engine::apply_theme(engine.shell, id, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code) << result.error().message;
    if (*c.message != '\0') {
      EXPECT_EQ(result.error().message, c.message);
    }
    EXPECT_TRUE(engine.operation_calls().empty());
  }
}

TEST_F(Apply, PresetWhenNoManifestIsStored) {
  // A shipped preset; its theme.json gives the name used in the answer.
  write_file(
      engine_.shipped_root() / "presets" / "dusk" / "theme.json",
      R"({"schemaVersion":1,"id":"dusk","name":"暮色","image":"a.png","colors":{"background":"#000000"}})");
  write_file(engine_.shipped_root() / "presets" / "dusk" / "a.png", "png");
  fs::create_directories(theme_dir("dusk"));  // a directory without a manifest is no stored theme
  auto result = commands::engine::apply_theme(engine_.shell, "dusk", false);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*result, (EngineOperation{"apply", true, false, "已应用主题：暮色"}));
  EXPECT_EQ(
      engine_.operation_calls(),
      (std::vector<Call>{{engine_.script("switch-theme-macos.sh").string(), "--id", "dusk"}}));

  // An id with neither a stored manifest nor a preset fails with the missing file's error.
  auto unknown = commands::engine::apply_theme(engine_.shell, "no-such-theme", false);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(),
            error::CommandError("READ_BUNDLED_THEME_PATH_FAILED", "No such file or directory"));
}

TEST_F(Apply, TwoLocalAppliesAtOnceLeaveAValidDocument) {
  // The two local themes have the same copy, so either may win. The final document must parse,
  // hold that quote, and be the only file in its folder.
  const std::vector<std::string> ids = {"local-aaaaaaaaaaaa", "local-bbbbbbbbbbbb"};
  for (const auto& id : ids) store_local(stored_manifest(id, id), local_document(id, id));
  image_script_stages(R"({"name":"staged","art":{}})");
  std::vector<std::thread> threads;
  std::vector<bool> ok(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        // Five rounds per thread, stopping at the first failure so ok records it.
        ok[i] = commands::engine::apply_theme(engine_.shell, ids[i], false).has_value();
        if (!ok[i]) break;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (bool each : ok) EXPECT_TRUE(each);
  const auto patched = nlohmann::json::parse(read_file(document()));
  EXPECT_EQ(patched.at("quote"), "主标题");
  for (const auto& entry : fs::directory_iterator(document().parent_path())) {
    EXPECT_EQ(entry.path().filename(), "theme.json");
  }
}

}  // namespace
