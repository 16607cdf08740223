/*
 * Tests io::open_dir_nofollow against the kOpens table and io::open_folder_of against good and
 * refused paths. Each pass over the table runs in a child process, which may give itself private
 * mounts and a bind mount and install syscall refusals that make openat2 look missing. The child
 * writes one "label=errno" line per case to a report file, and the parent reads it back and
 * compares it with the table. The same results are expected with openat2 and with every set of
 * refusals in kWithoutOpenat2.
 */
#include "io/dir.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/syscall_filter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using io::OtherMount;

// One call of open_dir_nofollow: where it starts, the name it opens, whether it may cross into
// another mount, and the errno expected.
struct OpenCase {
  const char* label;
  const char* from;  // a directory below the test's folder
  const char* name;
  OtherMount mount;
  int failure;  // 0: opened
  // Cases that need the bind mount at "mounted"; they are left out wherever the child cannot
  // mount.
  bool needs_mount = false;
};

// What each open gives, the same whether or not the kernel has openat2.
const OpenCase kOpens[] = {
    {"a directory", ".", "dir", OtherMount::Refuse, 0},
    {"the folder above", "dir", "..", OtherMount::Refuse, 0},
    {"a link to a directory", ".", "link", OtherMount::Refuse, ENOTDIR},
    {"a link to a directory, any mount", ".", "link", OtherMount::Enter, ENOTDIR},
    {"a file", ".", "file", OtherMount::Refuse, ENOTDIR},
    {"a missing name", ".", "none", OtherMount::Refuse, ENOENT},
    {"a path of two names", ".", "dir/sub", OtherMount::Refuse, EINVAL},
    {"a path of two names, any mount", ".", "dir/sub", OtherMount::Enter, EINVAL},
    {"a folder bind-mounted there", ".", "mounted", OtherMount::Refuse, EXDEV, true},
    {"a folder bind-mounted there, any mount", ".", "mounted", OtherMount::Enter, 0, true},
    {"the folder above a bind mount's root", "mounted", "..", OtherMount::Refuse, EXDEV, true},
};

// Each open of kOpens in a child with `refusals`, as "label=errno" lines.
std::map<std::string, int> opens_under(const fs::path& top, const fs::path& users,
                                       const test_support::Refusals& refusals, bool mounts) {
  // The report sits beside top, outside the tree the child opens and mounts over.
  const fs::path report = top.parent_path() / "report";
  // Mounts and syscall refusals cannot be undone, so they live only in a child; exit codes 1 and 2
  // name a failed mount setup or a failed filter.
  const int ran = test_support::in_child([&] {
    if (mounts && (!test_support::enter_private_mounts() ||
                   !test_support::bind_mount(users, top / "mounted"))) {
      return 1;
    }
    if (!test_support::refuse_syscalls(refusals)) return 2;
    std::ostringstream out;
    for (const OpenCase& c : kOpens) {
      if (c.needs_mount && !mounts) continue;
      // Each case opens its starting folder afresh, below top.
      const io::Fd from(::open((top / c.from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      const auto opened = io::open_dir_nofollow(from.get(), c.name, c.mount);
      // 0 for a descriptor that opened, otherwise the errno of the failure.
      out << c.label << "=" << (opened ? 0 : opened.error().value()) << "\n";
    }
    test_support::write_file(report, out.str());
    return 0;
  });
  EXPECT_EQ(ran, 0);
  std::map<std::string, int> seen;
  std::istringstream in(test_support::read_file(report));
  for (std::string line; std::getline(in, line);) {
    // The split is at the last '=', so everything after it is the number.
    const auto equals = line.rfind('=');
    seen[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  return seen;
}

TEST(OpenDirNofollow, OpensOnlyDirectoriesOfItsMountWhetherOrNotOpenat2Is) {
  // Without private mounts, the mount cases are skipped in both child and parent, and the test
  // ends skipped after the other cases pass.
  const bool mounts = !test_support::no_private_mounts();
  test_support::TempDir temp;
  const fs::path top = temp.path() / "top";
  const fs::path users = test_support::users_folder(temp.path() / "user", "");
  fs::create_directories(top / "dir" / "sub");
  fs::create_directory(top / "mounted");
  fs::create_directory_symlink(top / "dir", top / "link");
  test_support::write_file(top / "file", "x");
  // The first entry refuses nothing, so openat2 itself answers; then each entry that hides it
  // follows.
  std::vector<test_support::WithoutOpenat2> kernels = {{"openat2 answers", {}}};
  kernels.insert(kernels.end(), std::begin(test_support::kWithoutOpenat2),
                 std::end(test_support::kWithoutOpenat2));
  for (const auto& kernel : kernels) {
    SCOPED_TRACE(kernel.label);
    const auto seen = opens_under(top, users, kernel.refusals, mounts);
    for (const OpenCase& c : kOpens) {
      if (c.needs_mount && !mounts) continue;
      const auto found = seen.find(c.label);
      ASSERT_NE(found, seen.end()) << c.label;
      EXPECT_EQ(found->second, c.failure) << c.label << ": " << std::strerror(found->second)
                                          << ", expected " << std::strerror(c.failure);
    }
  }
  if (!mounts) GTEST_SKIP() << "no mounts of its own for a child: mount points were not tried";
}

// open_folder_of opens the parent and gives back the final name, which need not exist: b is
// created afterwards through the returned descriptor.
TEST(OpenFolderOf, OpensTheFolderAndGivesTheLastName) {
  test_support::TempDir temp;
  fs::create_directories(temp.path() / "a");
  const auto parts = io::open_folder_of(temp.path() / "a" / "b");
  ASSERT_TRUE(parts) << parts.error().message();
  EXPECT_EQ(parts->name, "b");
  EXPECT_EQ(::mkdirat(parts->folder.get(), "b", 0700), 0);
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b"));
  // An empty path, and a path ending in "." or "..", has no last name to give back.
  for (const fs::path& refused : {fs::path(""), temp.path() / ".", temp.path() / ".."}) {
    const auto none = io::open_folder_of(refused);
    ASSERT_FALSE(none) << refused;
    EXPECT_EQ(none.error(), std::errc::invalid_argument) << refused;
  }
  // A missing parent folder reports no_such_file_or_directory.
  const auto missing = io::open_folder_of(temp.path() / "none" / "b");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
