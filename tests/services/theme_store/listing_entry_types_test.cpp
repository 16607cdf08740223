// The listing on a file system that reports no entry types (DT_UNKNOWN): each test runs itself
// again in a child of the test executable with a preloaded library that takes every entry's type
// away, so that the listing's own look at each entry is what runs.
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

constexpr const char* kInChild = "KT_IN_UNKNOWN_ENTRY_TYPES";

// True in the child that runs with the preloaded library.
bool preloaded() {
  return std::getenv(kInChild) != nullptr;
}

// Runs the current test alone in a child with the preloaded library; its exit status.
int run_preloaded() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> env_text;
  const char* library_path = std::getenv("LD_LIBRARY_PATH");
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("LD_LIBRARY_PATH=") &&
        !entry.starts_with("ASAN_OPTIONS=")) {
      env_text.emplace_back(entry);
    }
  }
  // The loader splits LD_PRELOAD at spaces, and a build folder's path may hold one: the library
  // goes by its name alone, found through LD_LIBRARY_PATH, which is split at colons only.
  const fs::path library = KT_UNKNOWN_ENTRY_TYPES;
  env_text.push_back("LD_PRELOAD=" + library.filename().string());
  env_text.push_back("LD_LIBRARY_PATH=" + library.parent_path().string() +
                     (library_path != nullptr && *library_path != '\0' ? ":" : "") +
                     (library_path != nullptr ? library_path : ""));
  env_text.push_back(std::string(kInChild) + "=1");
  // Under AddressSanitizer the preloaded library comes before the sanitizer's runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env_text.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                     (asan != nullptr && *asan != '\0' ? ":" : "") + "verify_asan_link_order=0");
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
    return -1;
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether directories here really list without entry types: otherwise the test proves nothing.
void expect_no_entry_types(const fs::path& dir) {
  fs::create_directories(dir / "sub");
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), &::closedir);
  ASSERT_TRUE(stream);
  int seen = 0;
  while (const dirent* entry = ::readdir(stream.get())) {
    EXPECT_EQ(entry->d_type, DT_UNKNOWN) << entry->d_name;
    ++seen;
  }
  EXPECT_EQ(seen, 3);  // ".", "..", "sub"
}

// In the test's own process: runs the test again in a child with the preloaded library and gives
// false. In that child: true once directories under `temp` are seen to list without entry types.
bool in_preloaded_child(const fs::path& temp) {
  if (!preloaded()) {
    EXPECT_EQ(run_preloaded(), 0) << "the test failed in the child that lists without entry types";
    return false;
  }
  expect_no_entry_types(temp / "probe");
  return !::testing::Test::HasFailure();
}

TEST(ListingWithoutEntryTypes, SkipsLinksFilesAndHiddenDirectories) {
  test_support::TempDir temp;
  if (!in_preloaded_child(temp.path())) return;
  const auto library = temp.path() / "themes";
  const auto art = png(16, 16);
  ASSERT_TRUE(ts::install_verified_theme(temp.path(), web_manifest("aurora", "Aurora", art), art));
  fs::create_directory_symlink(library / "aurora", library / "linked");
  write(library / "stray.txt", "x");
  fs::create_directory(library / ".aurora.backup-0123");
  write(library / ".aurora.backup-0123" / "manifest.json", "not json");
  const auto themes = ts::list_installed_themes(temp.path());
  ASSERT_TRUE(themes) << themes.error().code << ": " << themes.error().message;
  ASSERT_EQ(themes->size(), 1u);
  EXPECT_EQ((*themes)[0].id, "aurora");
}

// Saves create and remove hidden working directories all the time; one removed between the
// library's listing and a look at it must not fail the listing.
TEST(ListingWithoutEntryTypes, ListingsDuringSavesAllSucceed) {
  test_support::TempDir temp;
  if (!in_preloaded_child(temp.path())) return;
  const auto app = temp.path();
  const auto art = png(16, 16);
  ASSERT_TRUE(ts::install_verified_theme(app, web_manifest("aurora", "Aurora", art), art));
  const std::vector<std::string> ids = {"local-00000000000a", "local-00000000000b",
                                        "local-00000000000c", "local-00000000000d"};
  std::atomic<bool> saving{true};
  std::atomic<int> saves{0};
  std::vector<std::thread> savers;
  for (const auto& id : ids) {
    savers.emplace_back([&, id] {
      while (saving) {
        if (ts::save_local_theme(app, draft(id), art)) ++saves;
      }
    });
  }
  std::map<std::string, int> failures;
  int listings = 0;
  int failed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    ++listings;
    const auto themes = ts::list_installed_themes(app);
    if (!themes) {
      ++failed;
      ++failures[themes.error().code + ": " + themes.error().message];
    }
  }
  saving = false;
  for (auto& s : savers) s.join();
  std::cout << "listings during saves without entry types: " << failed << " of " << listings
            << " failed (" << saves << " saves)\n";
  for (const auto& [what, n] : failures) std::cout << "  " << n << " x " << what << "\n";
  EXPECT_EQ(failed, 0);
}

}  // namespace
