// Test support: trees deeper than a process may hold descriptors or a path may be long.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "io/fd.h"

namespace test_support {

// `levels` folders named "d", each inside the one before, below `top`, and a file in the deepest;
// made relative to open folders, so that no path grows longer than one name.
inline void make_deep_tree(const std::filesystem::path& top, int levels) {
  io::Fd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(at.open()) << top;
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(::mkdirat(at.get(), "d", 0700), 0) << "at level " << level;
    at = io::Fd(::openat(at.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(at.open()) << "at level " << level;
  }
  const io::Fd file(::openat(at.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  EXPECT_TRUE(file.open());
}

// How many folders named "d" stand one inside the other below `top`.
inline int depth_below(const std::filesystem::path& top) {
  io::Fd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int levels = 0;
  for (;;) {
    io::Fd below(::openat(at.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!below.open()) return levels;
    at = std::move(below);
    ++levels;
  }
}

}  // namespace test_support
