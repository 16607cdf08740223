/*
 * Checks the desktop shell handle's directory answers. The resource directory is the path it was
 * built with, and the home directory comes from HOME. The app data directory is HOME, then
 * "Library/Application Support", then the identifier. When HOME is unset or empty, both home-based
 * answers fail with "unknown path" while the resource answer still succeeds. HomeGuard swaps HOME
 * for each test, and executable_dir must name a directory that exists.
 */
#include "lib_shell_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets HOME for one test and puts the old value back.
class HomeGuard {
 public:
  explicit HomeGuard(const char* value) {
    // The old value is copied before HOME is changed; if HOME was unset, old_ stays empty and the
    // destructor unsets HOME again.
    if (const char* old = std::getenv("HOME")) old_ = old;
    if (value != nullptr) {
      setenv("HOME", value, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~HomeGuard() {
    if (old_) {
      setenv("HOME", old_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(DesktopShellHandle, DerivesTheDirectoriesFromHomeAndIdentifier) {
  HomeGuard home("/home/ada");
  const lib::DesktopShellHandle handle("/opt/kestro-theme", "site.kestrotheme.manager");
  EXPECT_EQ(handle.resource_dir().value(), "/opt/kestro-theme");
  EXPECT_EQ(handle.home_dir().value(), "/home/ada");
  EXPECT_EQ(handle.app_data_dir().value(),
            "/home/ada/Library/Application Support/site.kestrotheme.manager");
}

TEST(DesktopShellHandle, UnsetOrEmptyHomeIsAnUnknownPath) {
  // A null pointer unsets HOME and "" sets it to empty; both must give the same two errors.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    HomeGuard home(value);
    const lib::DesktopShellHandle handle("/opt/kestro-theme", "site.kestrotheme.manager");
    ASSERT_FALSE(handle.home_dir().has_value());
    EXPECT_EQ(handle.home_dir().error(), "unknown path");
    ASSERT_FALSE(handle.app_data_dir().has_value());
    EXPECT_EQ(handle.app_data_dir().error(), "unknown path");
    EXPECT_TRUE(handle.resource_dir().has_value());
  }
}

TEST(DesktopShellHandle, ExecutableDirIsTheDirectoryOfTheRunningProgram) {
  auto dir = lib::executable_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(*dir));
}

}  // namespace
