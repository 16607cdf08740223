// The writers' working folders that a killed writer leaves: the next writer removes them, a commit
// cut between its two renames is put back by the next command, and nothing else is touched.
#include "services/theme_store/working_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/child.h"
#include "support/killed_at.h"
#include "support/stopped_lock_holder.h"
#include "support/syscall_filter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;
using test_support::Ending;

constexpr const char* kId = "local-0123456789ab";
constexpr const char* kOtherId = "local-ba9876543210";
const std::string kRandom = "0123456789abcdef0123456789abcdef";
// A rename, by whichever call the C library makes it.
constexpr const char* kRename = "rename,renameat";

// The working folders in a library (hidden names but the writers' lock files) and the bytes their
// files hold.
struct Leftovers {
  std::vector<std::string> names;
  std::uintmax_t bytes = 0;
};

Leftovers leftovers_in(const fs::path& library) {
  Leftovers found;
  for (const fs::directory_entry& entry : fs::directory_iterator(library)) {
    const std::string name = entry.path().filename();
    if (!name.starts_with('.') || name.ends_with(".lock")) continue;
    found.names.push_back(name);
    if (entry.is_symlink() || !entry.is_directory()) continue;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(entry.path())) {
      if (file.is_regular_file() && !file.is_symlink()) found.bytes += file.file_size();
    }
  }
  std::sort(found.names.begin(), found.names.end());
  return found;
}

// The ids that the listing gives, sorted.
std::vector<std::string> listed_ids(const fs::path& app) {
  std::vector<std::string> ids;
  const auto listed = ts::list_installed_themes(app);
  EXPECT_TRUE(listed) << listed.error().code << ": " << listed.error().message;
  if (listed) {
    for (const auto& row : *listed) ids.push_back(row.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(WorkingFolderName, OnlyTheWritersOwnNamesAreWorkingFolders) {
  const struct {
    std::string name;
    bool working;
  } cases[] = {
      {".aurora-night.install-" + kRandom, true},
      {".aurora-night.save-" + kRandom, true},
      {".aurora-night.backup-" + kRandom, true},
      {ts::working_folder_name("aurora-night", ts::WorkingKind::Save, kRandom), true},
      {".aurora-night.lock", false},
      {"aurora-night", false},
      {"aurora-night.save-" + kRandom, false},
      {".aurora-night.save-" + kRandom.substr(1), false},
      {".aurora-night.save-" + kRandom + "0", false},
      {".aurora-night.save-0123456789ABCDEF0123456789abcdef", false},
      {".aurora-night.copy-" + kRandom, false},
      {".Aurora.save-" + kRandom, false},
      {"..save-" + kRandom, false},
      {".notes", false},
  };
  for (const auto& c : cases) {
    const auto folder = ts::parse_working_folder(c.name);
    EXPECT_EQ(folder.has_value(), c.working) << c.name;
    if (folder) {
      EXPECT_EQ(folder->id, "aurora-night");
      EXPECT_EQ(folder->random, kRandom);
      EXPECT_EQ(ts::working_folder_name(folder->id, folder->kind, folder->random), c.name);
    }
  }
}

// Writers killed at a chosen call, over a library that holds one local theme (revision 1) whose
// artwork is 2.5 MB, as a photograph is.
class KilledWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto strace = test_support::strace_path();
    if (!strace) GTEST_SKIP() << "no strace on this machine";
    strace_ = *strace;
  }
  // A fresh library in `app` with the theme saved once.
  void save_first(const fs::path& app) {
    const auto saved = ts::save_local_theme(app, draft(kId, "First"), image_);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  // A writer in a child, killed on entering its `nth` call of `syscall`, the calls of `refusals`
  // failing as it says.
  Ending killed(std::string_view syscall, int nth, const std::function<bool()>& write,
                const test_support::Refusals& refusals = {}) const {
    return test_support::killed_at_call(strace_, syscall, nth,
                                        [&] {
                                          if (!test_support::refuse_syscalls(refusals)) return 2;
                                          return write() ? 0 : 1;
                                        })
        .ending;
  }

  fs::path strace_;
  const Bytes image_ = png(64, 32, 2'500'000, 7);
};

// A save or install killed at each step that leaves a working folder: at each of its flushes, at
// the exchange, during the removal of the old tree. The next writer, of that id or of another,
// removes what it left, and the library holds one whole theme.
TEST_F(KilledWriter, NextWriterRemovesTheWorkingFoldersOfAKilledOne) {
  const auto save = [&](const fs::path& app) {
    return ts::save_local_theme(app, draft(kId, "Killed"), image_).has_value();
  };
  const auto install_other = [&](const fs::path& app) {
    return ts::install_verified_theme(app, web_manifest(kOtherId, "Web", image_), image_)
        .has_value();
  };
  const struct {
    const char* label;
    const char* syscall;
    int nth;
    bool killed_install;  // else a save of kId
  } cases[] = {
      {"save, writing its artwork", "fsync", 1, false},
      {"save, writing its manifest", "fsync", 2, false},
      {"save, writing its document", "fsync", 3, false},
      {"save, flushing its staging", "fsync", 4, false},
      {"save, at the exchange", "renameat2", 1, false},
      {"save, flushing the library after the exchange", "fsync", 5, false},
      {"save, removing the old tree", "unlinkat", 2, false},
      {"install of another id, writing its manifest", "fsync", 2, true},
  };
  Leftovers after_kills;
  Leftovers after_next;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    const fs::path app = temp.path();
    const fs::path library = app / "themes";
    ASSERT_NO_FATAL_FAILURE(save_first(app));
    ASSERT_EQ(
        killed(c.syscall, c.nth, [&] { return c.killed_install ? install_other(app) : save(app); }),
        Ending::Killed);
    const Leftovers left = leftovers_in(library);
    EXPECT_FALSE(left.names.empty()) << "the kill left nothing to remove";
    after_kills.names.insert(after_kills.names.end(), left.names.begin(), left.names.end());
    after_kills.bytes += left.bytes;

    // The next writer: a save of the killed install's own id, or an install of another id.
    const bool next = c.killed_install
                          ? ts::save_local_theme(app, draft(kOtherId), image_).has_value()
                          : install_other(app);
    EXPECT_TRUE(next);
    const Leftovers still = leftovers_in(library);
    EXPECT_TRUE(still.names.empty()) << still.names.front();
    after_next.names.insert(after_next.names.end(), still.names.begin(), still.names.end());
    after_next.bytes += still.bytes;
    EXPECT_EQ(listed_ids(app), (std::vector<std::string>{kId, kOtherId}));
  }
  std::cout << "killed writers: " << std::size(cases) << " left " << after_kills.names.size()
            << " working folders (" << after_kills.bytes / 1000 << " kB); after the next writer "
            << after_next.names.size() << " (" << after_next.bytes / 1000 << " kB)\n";
}

// Where the file system cannot exchange two names, a save killed between the commit's two renames
// left the old theme only under its backup name: the next command that lists, reads or writes the
// library puts it back, and a save then builds on its revision.
TEST_F(KilledWriter, CommitCutBetweenItsRenamesIsPutBackByTheNextCommand) {
  const test_support::Refusals no_exchange{.rename_exchange = true};
  const struct {
    const char* label;
    std::function<void(const fs::path& app)> next;
  } cases[] = {
      {"the listing", [](const fs::path& app) { EXPECT_TRUE(ts::list_installed_themes(app)); }},
      {"a read of the artwork",
       [](const fs::path& app) { EXPECT_TRUE(ts::read_installed_theme_artwork(app, kId)); }},
      {"a read for editing",
       [](const fs::path& app) { EXPECT_TRUE(ts::read_installed_theme_for_edit(app, kId)); }},
      {"a read for an apply",
       [](const fs::path& app) {
         const auto read = ts::read_theme_for_apply(app / "themes" / kId, kId, app / ".copies");
         ASSERT_TRUE(read) << read.error().message;
         EXPECT_TRUE(read->has_value()) << "taken for a preset";
       }},
      {"a save of the theme",
       [this](const fs::path& app) {
         const auto saved = ts::save_local_theme(app, draft(kId, "Next"), image_);
         ASSERT_TRUE(saved) << saved.error().message;
         EXPECT_EQ(saved->revision, 2u);
       }},
      {"an install of another theme",
       [this](const fs::path& app) {
         EXPECT_TRUE(
             ts::install_verified_theme(app, web_manifest(kOtherId, "Web", image_), image_));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    const fs::path app = temp.path();
    ASSERT_NO_FATAL_FAILURE(save_first(app));
    ASSERT_EQ(killed(
                  kRename, 2,
                  [&] { return ts::save_local_theme(app, draft(kId, "Cut"), image_).has_value(); },
                  no_exchange),
              Ending::Killed);
    ASSERT_FALSE(fs::exists(app / "themes" / kId)) << "the kill did not cut the commit";
    c.next(app);
    const auto ids = listed_ids(app);
    EXPECT_NE(std::find(ids.begin(), ids.end(), kId), ids.end()) << "not listed";
    const auto edit = ts::read_installed_theme_for_edit(app, kId);
    if (!edit) {
      ADD_FAILURE() << edit.error().code << ": " << edit.error().message;
      continue;
    }
    EXPECT_EQ(edit->bytes, image_);
    const std::uint32_t revision = std::string_view(c.label) == "a save of the theme" ? 2u : 1u;
    EXPECT_EQ(edit->summary.revision, revision);
  }
}

// A writer of the id at work may be in the middle of its commit: its folders, a backup among them,
// stay until it is done.
TEST_F(KilledWriter, CutCommitWaitsForAWriterOfItsIdAtWork) {
  test_support::TempDir temp;
  const fs::path app = temp.path();
  ASSERT_NO_FATAL_FAILURE(save_first(app));
  ASSERT_EQ(killed(kRename, 2,
                   [&] { return ts::save_local_theme(app, draft(kId, "Cut"), image_).has_value(); },
                   {.rename_exchange = true}),
            Ending::Killed);
  const Leftovers cut = leftovers_in(app / "themes");
  {
    test_support::StoppedLockHolder writer(app / "themes", kId);
    ASSERT_TRUE(writer.holding());
    EXPECT_TRUE(listed_ids(app).empty());
    EXPECT_TRUE(ts::install_verified_theme(app, web_manifest(kOtherId, "Web", image_), image_));
    EXPECT_EQ(leftovers_in(app / "themes").names, cut.names);
  }
  EXPECT_EQ(listed_ids(app), (std::vector<std::string>{kId, kOtherId}));
}

// Where openat2 is refused, saves and installs over stored themes work as with it, whether or not
// the file system can exchange two names, and leave no old tree behind.
TEST(RefusedCalls, SavesAndInstallsOverStoredThemesWhereOpenat2IsRefused) {
  constexpr int kWrites = 5;
  for (const auto& kernel : test_support::kWithoutOpenat2) {
    for (const bool exchange : {true, false}) {
      SCOPED_TRACE(std::string(kernel.label) + (exchange ? "" : ", no exchange"));
      test_support::TempDir temp;
      const fs::path app = temp.path();
      const auto image = png(16, 16);
      ASSERT_TRUE(ts::save_local_theme(app, draft(kId), image));
      ASSERT_TRUE(ts::install_verified_theme(app, web_manifest(kOtherId, "Web", image), image));
      auto refusals = kernel.refusals;
      refusals.rename_exchange = !exchange;
      const int stored = test_support::in_child([&] {
        if (!test_support::refuse_syscalls(refusals)) return 255;
        int done = 0;
        for (int i = 0; i < kWrites; ++i) {
          const auto saved = ts::save_local_theme(app, draft(kId), image);
          const auto installed =
              ts::install_verified_theme(app, web_manifest(kOtherId, "Web", image), image);
          if (!saved) std::cerr << saved.error().code << ": " << saved.error().message << "\n";
          done += (saved && saved->revision == static_cast<std::uint32_t>(i + 2)) + !!installed;
        }
        return done;
      });
      std::cout << kernel.label << (exchange ? "" : ", no exchange") << ": " << stored << " of "
                << 2 * kWrites << " saves and installs stored\n";
      EXPECT_EQ(stored, 2 * kWrites);
      EXPECT_TRUE(leftovers_in(app / "themes").names.empty());
    }
  }
}

// What the writers' tidying leaves alone: the folders of an id whose writer is at work, names of
// no writer's, a folder mounted under a writer's name; a link under such a name goes as a link.
TEST(WorkingFolders, TidyingTouchesNothingButTheFoldersOfWritersThatAreGone) {
  test_support::TempDir temp;
  const fs::path app = temp.path();
  const fs::path library = app / "themes";
  const fs::path users = test_support::users_folder(temp.path() / "user", "");
  const auto kept = test_support::tree_of(users);
  const auto image = png(16, 16);
  ASSERT_TRUE(ts::save_local_theme(app, draft(kId), image));
  test_support::write_file(library / (".busy.save-" + kRandom) / "background.png", "busy");
  test_support::write_file(library / (".gone.install-" + kRandom) / "background.png", "gone");
  test_support::write_file(library / ".notes" / "todo.txt", "mine");
  fs::create_directory_symlink(users, library / (".linked.backup-" + kRandom));
  const bool mounts = !test_support::no_private_mounts();
  const fs::path mounted = library / (".mounted.save-" + kRandom);
  fs::create_directory(mounted);
  test_support::StoppedLockHolder busy(library, "busy");
  ASSERT_TRUE(busy.holding());
  const int saved = test_support::in_child([&] {
    if (mounts &&
        (!test_support::enter_private_mounts() || !test_support::bind_mount(users, mounted))) {
      return 2;
    }
    return ts::save_local_theme(app, draft(kId), image) ? 0 : 1;
  });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(test_support::read_file(library / (".busy.save-" + kRandom) / "background.png"),
            "busy");
  EXPECT_EQ(test_support::read_file(library / ".notes" / "todo.txt"), "mine");
  EXPECT_FALSE(fs::exists(library / (".gone.install-" + kRandom)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(library / (".linked.backup-" + kRandom))));
  EXPECT_EQ(test_support::tree_of(users), kept);
  if (!mounts) GTEST_SKIP() << "no mounts of its own for a child: mount points were not tried";
}

}  // namespace
