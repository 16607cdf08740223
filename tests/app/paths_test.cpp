/*
 * Tests the path helpers: the home taken from the environment, where app data lives under a home,
 * the shell handle built from fixed paths, and which directory an executable's resources are found
 * in. A null or empty home counts as unknown, and that error carries through to the app data
 * directory while the resource directory still resolves.
 */
#include "app/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "build_config.h"
#include "support/temp_dir.h"

namespace {

TEST(AppPaths, HomeComesFromHome) {
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const auto home = app::home_from_env(unset);
    ASSERT_FALSE(home.has_value());
    EXPECT_EQ(home.error(), "unknown path");
  }
  const auto home = app::home_from_env("/home/kim");
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(*home, "/home/kim");
}

TEST(AppPaths, AppDataDirIsNamedByTheIdentifier) {
  EXPECT_EQ(app::app_data_dir_in("/home/kim"),
            std::filesystem::path("/home/kim/Library/Application Support") /
                build_config::kAppIdentifier);
}

TEST(AppPaths, ShellHandleWithAHome) {
  const app::FixedShellHandle shell("/opt/kt/resources", "/home/kim");
  EXPECT_EQ(*shell.resource_dir(), "/opt/kt/resources");
  EXPECT_EQ(*shell.home_dir(), "/home/kim");
  EXPECT_EQ(*shell.app_data_dir(), app::app_data_dir_in("/home/kim"));
}

TEST(AppPaths, ShellHandleWithoutAHome) {
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    // Without a home the resource directory is still reported; only the home and app data give the
    // error.
    const app::FixedShellHandle shell("/opt/kt/resources", unset);
    EXPECT_EQ(*shell.resource_dir(), "/opt/kt/resources");
    ASSERT_FALSE(shell.home_dir().has_value());
    EXPECT_EQ(shell.home_dir().error(), "unknown path");
    ASSERT_FALSE(shell.app_data_dir().has_value());
    EXPECT_EQ(shell.app_data_dir().error(), "unknown path");
  }
}

// The executable's resource directory, for fake executables in the installed layout
// (PREFIX/bin) and in the build folder, with the shipped engine in either place or missing.
TEST(AppPaths, ResourceDirOfAnExecutable) {
  const test_support::TempDir tmp;
  const auto& root = tmp.path();
  // The installed data directory, PREFIX/share/<identifier>, taken relative to the executable's
  // PREFIX, the parent of its bin folder.
  const std::filesystem::path data = std::filesystem::path("share") / build_config::kAppIdentifier;
  struct Case {
    const char* name;
    std::filesystem::path exe;
    std::vector<std::filesystem::path> engine_dirs;   // directories made under root
    std::vector<std::filesystem::path> engine_files;  // files made in place of an engine
    std::filesystem::path expected;
  };
  // Every case uses its own top-level folder under one shared root, so the directories made for
  // one case cannot change another's answer. The expected directory is PREFIX/share/<identifier>
  // only when it holds the engine as a directory; otherwise it is the executable's own folder,
  // even when both places hold the engine.
  const std::vector<Case> cases = {
      {"installed",
       "usr/bin/kestro-theme",
       {"usr" / data / "resources/nimbrel-skin"},
       {},
       "usr" / data},
      {"build folder",
       "build/shell/kestro-theme",
       {"build/shell/resources/nimbrel-skin"},
       {},
       "build/shell"},
      {"installed wins over beside",
       "local/bin/kestro-theme",
       {"local" / data / "resources/nimbrel-skin", "local/bin/resources/nimbrel-skin"},
       {},
       "local" / data},
      {"data directory without the engine",
       "opt/bin/kestro-theme",
       {"opt" / data / "resources"},
       {},
       "opt/bin"},
      {"engine is a file",
       "home/bin/kestro-theme",
       {},
       {"home" / data / "resources/nimbrel-skin"},
       "home/bin"},
      {"nothing anywhere", "bare/bin/kestro-theme", {}, {}, "bare/bin"},
  };
  for (const auto& c : cases) {
    for (const auto& dir : c.engine_dirs) std::filesystem::create_directories(root / dir);
    for (const auto& file : c.engine_files) test_support::write_file(root / file, "");
    // The executable itself is never created; only its path is given.
    EXPECT_EQ(app::resource_dir_for_executable(root / c.exe), root / c.expected) << c.name;
  }
}

}  // namespace
