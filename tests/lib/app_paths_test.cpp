/*
 * Checks how the app's paths come from a home directory. A null or empty home is an "unknown path"
 * error. The data directory sits under Library/Application Support, named by the build's app
 * identifier. FixedShellHandle returns its given resource directory, and its home and data
 * directories follow the same home rule.
 */
#include "app_paths.h"

#include <gtest/gtest.h>

#include "build_config.h"

namespace {

TEST(AppPaths, HomeComesFromHome) {
  // Null and empty are treated alike, as no home.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const auto home = lib::home_from_env(unset);
    ASSERT_FALSE(home.has_value());
    EXPECT_EQ(home.error(), "unknown path");
  }
  const auto home = lib::home_from_env("/home/kim");
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(*home, "/home/kim");
}

TEST(AppPaths, AppDataDirIsNamedByTheIdentifier) {
  EXPECT_EQ(lib::app_data_dir_in("/home/kim"),
            std::filesystem::path("/home/kim/Library/Application Support") /
                build_config::kAppIdentifier);
}

TEST(AppPaths, ShellHandleWithAHome) {
  const lib::FixedShellHandle shell("/opt/kt/resources", "/home/kim");
  EXPECT_EQ(*shell.resource_dir(), "/opt/kt/resources");
  EXPECT_EQ(*shell.home_dir(), "/home/kim");
  EXPECT_EQ(*shell.app_data_dir(), lib::app_data_dir_in("/home/kim"));
}

TEST(AppPaths, ShellHandleWithoutAHome) {
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const lib::FixedShellHandle shell("/opt/kt/resources", unset);
    EXPECT_EQ(*shell.resource_dir(), "/opt/kt/resources");
    ASSERT_FALSE(shell.home_dir().has_value());
    EXPECT_EQ(shell.home_dir().error(), "unknown path");
    ASSERT_FALSE(shell.app_data_dir().has_value());
    EXPECT_EQ(shell.app_data_dir().error(), "unknown path");
  }
}

}  // namespace
