#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <optional>

#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/stopped_lock_holder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

template <class T>
std::optional<error::CommandError> failure_of(const error::Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The lock file is opened inside the library; a link planted under its name must not lead the
// writer to create or lock a file elsewhere.
TEST(WriterLock, LockFileThatIsASymlinkStopsTheWriterBeforeAnythingIsWritten) {
  test_support::TempDir temp;
  const auto library = temp.path() / "themes";
  const std::string id = "local-0123456789ab";
  const auto art = png(8, 8);
  const struct {
    const char* label;
    std::function<std::optional<error::CommandError>()> write;
  } writers[] = {
      {"install",
       [&] {
         return failure_of(
             ts::install_verified_theme(temp.path(), web_manifest(id, "W", art), art));
       }},
      {"local save", [&] { return failure_of(ts::save_local_theme(temp.path(), draft(id), art)); }},
  };
  fs::create_directories(library);
  fs::create_symlink(temp.path() / "outside", library / ("." + id + ".lock"));
  for (const auto& w : writers) {
    SCOPED_TRACE(w.label);
    const auto failure = w.write();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "CREATE_THEME_STAGING_FAILED");
    EXPECT_NE(failure->message.find("(os error "), std::string::npos) << failure->message;
    EXPECT_EQ(names(library), std::vector<std::string>{"." + id + ".lock"});
    EXPECT_FALSE(fs::exists(temp.path() / "outside"));
  }
}

// A user's file hard-linked under the lock file's name is none of the library's own: writers still
// take turns on it, but write nothing into it.
TEST(WriterLock, LockFileHardLinkedToAUserFileKeepsItsBytes) {
  test_support::TempDir temp;
  const auto library = temp.path() / "themes";
  const std::string id = "local-0123456789ab";
  const auto letter = temp.path() / "letter.txt";
  const std::string text = "Dear Mira, the tide came in early today.\n";
  test_support::write_file(letter, text);
  fs::create_directories(library);
  fs::create_hard_link(letter, library / ("." + id + ".lock"));

  const auto saved = ts::save_local_theme(temp.path(), draft(id), png(8, 8));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(read(letter), text);
}

// A writer of another process stopped while it holds the lock: each writer of the id gives up
// once that writer has kept the lock for the bound, before anything is staged; once the lock is
// free, writing works again.
TEST(WriterLock, WritersGiveUpOnALockHeldByAStoppedWriter) {
  using Clock = std::chrono::steady_clock;
  const ts::WriterWait wait{.bound = std::chrono::milliseconds(200)};
  test_support::TempDir temp;
  const auto library = temp.path() / "themes";
  const std::string id = "local-0123456789ab";
  const std::string lock_name = "." + id + ".lock";
  const auto art = png(8, 8);
  fs::create_directories(library);
  test_support::StoppedLockHolder holder(library / lock_name);
  ASSERT_TRUE(holder.holding());

  struct Outcome {
    std::optional<error::CommandError> failure;
    Clock::duration took;
  };
  const auto timed = [](auto write) {
    return std::async(std::launch::async, [write] {
      const auto start = Clock::now();
      auto failure = write();
      return Outcome{std::move(failure), Clock::now() - start};
    });
  };
  // Both at once: they wait for the same lock.
  std::pair<const char*, std::future<Outcome>> writers[] = {
      {"install", timed([&] {
         return failure_of(
             ts::install_verified_theme(temp.path(), web_manifest(id, "W", art), art, wait));
       })},
      {"local save",
       timed([&] { return failure_of(ts::save_local_theme(temp.path(), draft(id), art, wait)); })},
  };
  // A writer still waiting long after the bound is let go, so that the test fails rather than
  // hangs.
  const auto guard = Clock::now() + std::chrono::seconds(30);
  for (auto& [label, outcome] : writers) outcome.wait_until(guard);
  holder.release();
  for (auto& [label, outcome] : writers) {
    SCOPED_TRACE(label);
    const Outcome got = outcome.get();
    std::cout << label << " with the lock held elsewhere answered after "
              << std::chrono::duration<double>(got.took).count() << " s\n";
    ASSERT_TRUE(got.failure);
    EXPECT_EQ(got.failure->code, "CREATE_THEME_STAGING_FAILED");
    EXPECT_EQ(got.failure->message, "Another save of this theme is still in progress.");
  }
  EXPECT_EQ(names(library), std::vector<std::string>{lock_name});

  EXPECT_TRUE(ts::save_local_theme(temp.path(), draft(id), art, wait));
}

}  // namespace
