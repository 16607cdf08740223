// Test support: the shipped engine of this checkout with a home of the test's own. The engine's
// scripts find the host's state through HOME, which the test therefore owns for its length.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine_fixture.h"
#include "support/temp_dir.h"

namespace test_support {

class ShippedEngineHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    shell_.resources = KT_SOURCE_DIR;
    shell_.home = dir_.path() / "home";
    shell_.app_data = dir_.path() / "data";
    std::filesystem::create_directories(shell_.home);
    ::setenv("HOME", shell_.home.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  TempDir dir_;
  FakeShell shell_;

 private:
  std::optional<std::string> saved_home_;
};

}  // namespace test_support
