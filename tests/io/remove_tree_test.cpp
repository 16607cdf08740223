#include "io/remove_tree.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/deep_tree.h"
#include "support/syscall_filter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The kernel with openat2, and those without it that the remover must meet the same way.
std::vector<test_support::WithoutOpenat2> kernels() {
  std::vector<test_support::WithoutOpenat2> all = {{"openat2 answers", {}}};
  all.insert(all.end(), std::begin(test_support::kWithoutOpenat2),
             std::end(test_support::kWithoutOpenat2));
  return all;
}

// A path of several names would follow a link in its earlier parts: only one name is taken.
TEST(RemoveTreeAt, TakesOneNameAndRefusesAPath) {
  test_support::TempDir temp;
  const fs::path users = test_support::users_folder(temp.path() / "user", "");
  const auto kept = test_support::tree_of(users);
  fs::create_directory(temp.path() / "top");
  fs::create_directory_symlink(users, temp.path() / "top" / "a");
  const io::Fd top(::open((temp.path() / "top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const char* name : {"a/notes", "a/notes/todo.txt", "", ".", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(io::remove_tree_at(top.get(), name), std::errc::invalid_argument);
  }
  EXPECT_EQ(test_support::tree_of(users), kept);
  // The link itself goes as a link.
  EXPECT_FALSE(io::remove_tree_at(top.get(), "a"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "top" / "a")));
  EXPECT_EQ(test_support::tree_of(users), kept);
}

// A tree deeper than the process may hold descriptors goes whole with 8 of them, which makes the
// walk close the listings of higher levels and reopen them through ".." on its way back.
TEST(RemoveTreeAt, TreeOfAnyDepthGoesWithEightDescriptors) {
  constexpr int kLevels = 3000;
  constexpr unsigned kDescriptors = 8;
  for (const auto& kernel : kernels()) {
    SCOPED_TRACE(kernel.label);
    test_support::TempDir temp;
    fs::create_directory(temp.path() / "deep");
    ASSERT_NO_FATAL_FAILURE(test_support::make_deep_tree(temp.path() / "deep", kLevels));
    const int removed = test_support::in_child([&] {
      if (!test_support::limit_descriptors(kDescriptors)) return 254;
      if (!test_support::refuse_syscalls(kernel.refusals)) return 253;
      const io::Fd top(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      return io::remove_tree_at(top.get(), "deep").value();
    });
    EXPECT_EQ(removed, 0) << std::strerror(removed);
    if (fs::exists(temp.path() / "deep")) {
      ADD_FAILURE() << test_support::depth_below(temp.path() / "deep") << " of " << kLevels
                    << " levels left";
    }
  }
}

// Links inside go as links, and a folder of the user's mounted inside (a bind mount of the same
// file system, which only the mount id tells apart where openat2 is refused) keeps everything;
// the rest of the tree goes.
TEST(RemoveTreeAt, NeverFollowsALinkNorEntersAMountWhetherOrNotOpenat2Is) {
  const bool mounts = !test_support::no_private_mounts();
  for (const auto& kernel : kernels()) {
    SCOPED_TRACE(kernel.label);
    test_support::TempDir temp;
    const fs::path users = test_support::users_folder(temp.path() / "user", "");
    const auto kept = test_support::tree_of(users);
    const fs::path tree = temp.path() / "tree";
    test_support::write_file(tree / "a" / "file", "x");
    test_support::write_file(tree / "b" / "c" / "file", "x");
    fs::create_directory_symlink(users, tree / "a" / "link");
    fs::create_directory_symlink(users / "notes", tree / "b" / "c" / "link");
    fs::create_directories(tree / "b" / "mounted");
    const int failure = test_support::in_child([&] {
      if (mounts && (!test_support::enter_private_mounts() ||
                     !test_support::bind_mount(users, tree / "b" / "mounted"))) {
        return 254;
      }
      if (!test_support::refuse_syscalls(kernel.refusals)) return 253;
      const io::Fd top(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      return io::remove_tree_at(top.get(), "tree").value();
    });
    EXPECT_EQ(test_support::tree_of(users), kept);
    if (mounts) {
      EXPECT_EQ(failure, EXDEV) << std::strerror(failure);
      // Only the way to the mount point stays.
      EXPECT_EQ(test_support::tree_of(tree),
                (std::map<std::string, std::string>{{"b", "/"}, {"b/mounted", "/"}}));
    } else {
      EXPECT_EQ(failure, 0) << std::strerror(failure);
      EXPECT_FALSE(fs::exists(tree));
    }
  }
  if (!mounts) GTEST_SKIP() << "no mounts of its own for a child: mount points were not tried";
}

}  // namespace
