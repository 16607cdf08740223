// Test support: the shipped engine of this checkout with a home of the test's own. The engine's
// scripts find the host's state through HOME, which the test therefore owns for its length.
#pragma once

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/engine_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace test_support {

class ShippedEngineHome : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_.resources = KT_SOURCE_DIR;
    shell_.home = dir_.path() / "home";
    shell_.app_data = dir_.path() / "data";
    std::filesystem::create_directories(shell_.home);
    home_.emplace("HOME", shell_.home.string());
  }
  void TearDown() override { home_.reset(); }

  TempDir dir_;
  FakeShell shell_;

 private:
  std::optional<ScopedEnv> home_;
};

}  // namespace test_support
