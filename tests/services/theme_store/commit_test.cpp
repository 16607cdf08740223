#include "services/theme_store/commit.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/child.h"
#include "support/syscall_filter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using services::theme_store::commit_theme;
using services::theme_store::GuardTheme;
using services::theme_store::LibraryDir;
using services::theme_store::open_library;
using services::theme_store::working_directories;
using services::theme_store::WorkingDirectories;
using services::theme_store::WorkingKind;

void write(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

std::string read(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

LibraryDir library_at(const fs::path& dir) {
  auto library = open_library(dir);
  EXPECT_TRUE(library) << library.error().message();
  return std::move(*library);
}

// The paths of one commit's directories in `library`.
struct Paths {
  Paths(const fs::path& library, const WorkingDirectories& dirs)
      : theme(library / dirs.theme),
        staging(library / dirs.staging),
        backup(library / dirs.backup) {}
  fs::path theme, staging, backup;
};

TEST(Commit, WorkingDirectoriesShareOneRandomPart) {
  const auto dirs = working_directories("aurora-night", WorkingKind::Install);
  const std::string& staging = dirs.staging;
  const std::string& backup = dirs.backup;
  ASSERT_EQ(staging.rfind(".aurora-night.install-", 0), 0u) << staging;
  ASSERT_EQ(backup.rfind(".aurora-night.backup-", 0), 0u) << backup;
  EXPECT_EQ(staging.substr(staging.size() - 32), backup.substr(backup.size() - 32));
  EXPECT_EQ(dirs.theme, "aurora-night");
  EXPECT_NE(working_directories("a", WorkingKind::Save).staging,
            working_directories("a", WorkingKind::Save).staging);
}

TEST(Commit, NewThemeIsRenamedIntoPlace) {
  test_support::TempDir temp;
  const auto library = library_at(temp.path());
  const auto dirs = working_directories("aurora", WorkingKind::Install);
  const Paths at(temp.path(), dirs);
  fs::create_directory(at.staging);
  write(at.staging / "manifest.json", "new");
  ASSERT_TRUE(commit_theme(library, dirs, GuardTheme::Yes));
  EXPECT_EQ(read(at.theme / "manifest.json"), "new");
  EXPECT_EQ(names(temp.path()), std::vector<std::string>{"aurora"});
}

TEST(Commit, ExistingThemeIsReplacedWholeAndNothingIsLeftBehind) {
  test_support::TempDir temp;
  const auto library = library_at(temp.path());
  const auto dirs = working_directories("aurora", WorkingKind::Save);
  const Paths at(temp.path(), dirs);
  fs::create_directory(at.theme);
  write(at.theme / "background.png", "old");
  write(at.theme / "theme.json", "old");
  fs::create_directory(at.staging);
  write(at.staging / "background.jpg", "new");
  ASSERT_TRUE(commit_theme(library, dirs, GuardTheme::No));
  EXPECT_EQ(names(at.theme), std::vector<std::string>{"background.jpg"});
  EXPECT_EQ(names(temp.path()), std::vector<std::string>{"aurora"});
}

TEST(Commit, ThemeDirectoryThatIsASymlinkIsRefused) {
  test_support::TempDir temp;
  const auto library = library_at(temp.path());
  const auto dirs = working_directories("aurora", WorkingKind::Install);
  const Paths at(temp.path(), dirs);
  fs::create_directory(temp.path() / "elsewhere");
  fs::create_directory_symlink(temp.path() / "elsewhere", at.theme);
  fs::create_directory(at.staging);
  const auto result = commit_theme(library, dirs, GuardTheme::Yes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "THEME_SYMLINK_FORBIDDEN");
  EXPECT_EQ(result.error().message, "Managed theme path cannot be a symlink: " + at.theme.string());
}

TEST(Commit, StagingThatCannotMoveKeepsTheOldTheme) {
  test_support::TempDir temp;
  const auto library = library_at(temp.path());
  const auto dirs = working_directories("aurora", WorkingKind::Install);
  const Paths at(temp.path(), dirs);
  fs::create_directory(at.theme);
  write(at.theme / "manifest.json", "old");
  // No staging directory: both the exchange and the rename fail.
  const auto result = commit_theme(library, dirs, GuardTheme::Yes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "COMMIT_THEME_FAILED");
  EXPECT_EQ(read(at.theme / "manifest.json"), "old");
  EXPECT_EQ(names(temp.path()), std::vector<std::string>{"aurora"});
}

// Every name of the commit is taken relative to the library it was given: a library moved away
// meanwhile is still the one committed to, and its old copy goes from there.
TEST(Commit, WorksInTheLibraryItHoldsWhereverItsPathNowLeads) {
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "exchange" : "two renames");
    test_support::TempDir temp;
    const fs::path first = temp.path() / "first";
    const fs::path moved = temp.path() / "moved";
    fs::create_directory(first);
    const auto library = library_at(first);
    const auto dirs = working_directories("aurora", WorkingKind::Save);
    const Paths at(first, dirs);
    fs::create_directory(at.theme);
    fs::create_directory(at.staging);
    write(at.theme / "background.png", "old");
    write(at.staging / "background.png", "new");
    fs::rename(first, moved);
    const int committed = test_support::in_child([&] {
      if (!test_support::refuse_syscalls({.rename_exchange = !exchange})) return 2;
      return commit_theme(library, dirs, GuardTheme::No) ? 0 : 1;
    });
    EXPECT_EQ(committed, 0);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(names(moved), std::vector<std::string>{"aurora"});
    EXPECT_EQ(read(moved / "aurora" / "background.png"), "new");
  }
}

// A folder of the user's mounted inside the old theme directory is not emptied with the old tree:
// the mount point stays, and the commit says so.
TEST(Commit, OldTreeGoesWithoutEnteringAFolderMountedInIt) {
  if (const auto why = test_support::no_private_mounts()) GTEST_SKIP() << *why;
  test_support::TempDir temp;
  const auto library = library_at(temp.path());
  const auto dirs = working_directories("aurora", WorkingKind::Save);
  const Paths at(temp.path(), dirs);
  const fs::path users = test_support::users_folder(temp.path() / "user", "");
  const auto kept = test_support::tree_of(users);
  fs::create_directories(at.theme / "mounted");
  write(at.theme / "background.png", "old");
  fs::create_directory(at.staging);
  write(at.staging / "background.png", "new");
  const fs::path outcome = temp.path() / "outcome";
  const int ran = test_support::in_child([&] {
    if (!test_support::enter_private_mounts() ||
        !test_support::bind_mount(users, at.theme / "mounted")) {
      return 1;
    }
    const auto committed = commit_theme(library, dirs, GuardTheme::No);
    write(outcome, committed ? "committed" : committed.error().code);
    return 0;
  });
  ASSERT_EQ(ran, 0) << "cannot mount";
  EXPECT_EQ(read(outcome), "REMOVE_THEME_BACKUP_FAILED");
  EXPECT_EQ(read(at.theme / "background.png"), "new");
  EXPECT_EQ(test_support::tree_of(users), kept);
}

}  // namespace
