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

// A writer of another process stopped while it holds the lock: each writer of the id waits for
// the bound, then gives up before anything is staged; once the lock is free, writing works again.
TEST(WriterLock, WritersGiveUpOnALockHeldByAStoppedWriter) {
  using Clock = std::chrono::steady_clock;
  const auto bound = ts::kWriterLockWait;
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
             ts::install_verified_theme(temp.path(), web_manifest(id, "W", art), art));
       })},
      {"local save",
       timed([&] { return failure_of(ts::save_local_theme(temp.path(), draft(id), art)); })},
  };
  const auto guard = Clock::now() + bound + std::chrono::seconds(5);
  bool stalled = false;
  for (auto& [label, outcome] : writers) {
    stalled = stalled || outcome.wait_until(guard) != std::future_status::ready;
  }
  // A writer still waiting is let go, so that the test fails rather than hangs.
  if (stalled) holder.release();
  for (auto& [label, outcome] : writers) {
    SCOPED_TRACE(label);
    const Outcome got = outcome.get();
    const auto seconds = std::chrono::duration<double>(got.took).count();
    std::cout << label << " with the lock held elsewhere answered after " << seconds << " s\n";
    ASSERT_FALSE(stalled) << "still waiting " << (bound + std::chrono::seconds(5)).count()
                          << " s after it began";
    ASSERT_TRUE(got.failure);
    EXPECT_EQ(got.failure->code, "CREATE_THEME_STAGING_FAILED");
    EXPECT_EQ(got.failure->message, "Another save of this theme is still in progress.");
    EXPECT_GE(got.took, bound);
    EXPECT_LT(got.took, bound + std::chrono::seconds(2));
  }
  EXPECT_EQ(names(library), std::vector<std::string>{lock_name});

  holder.release();
  EXPECT_TRUE(ts::save_local_theme(temp.path(), draft(id), art));
}

}  // namespace
