// Saves of one theme that wait for its lock: behind a stopped writer of another process they
// give up together once that writer has kept the lock for the bound, without keeping the other
// commands from answering meanwhile; behind writers that keep handing the lock on they wait for
// their turn, however long that takes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/answers.h"
#include "json/json.h"
#include "platform/engine_fixture.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/command_surface.h"
#include "support/stopped_lock_holder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;
using test_support::Answers;
using test_support::CommandSurface;
using Clock = Answers::Clock;
using namespace std::chrono_literals;

std::string save_arguments(const domain::local_theme::LocalThemeDraft& d, const Bytes& image) {
  std::string out = R"({"draft":)" + json::to_compact(d) + R"(,"imageBytes":)";
  json::write_byte_list(out, image);
  return out + "}";
}

bool gave_up(const ipc::Answer& answer) {
  if (answer.resolved) return false;
  const auto failure = nlohmann::json::parse(answer.json);
  return failure.at("code") == "CREATE_THEME_STAGING_FAILED" &&
         failure.at("message") == "Another save of this theme is still in progress.";
}

// The stored revision of the local theme `id`.
int stored_revision(const fs::path& app_data, const std::string& id) {
  std::ifstream file(app_data / "themes" / id / "theme.json");
  return nlohmann::json::parse(file).at("revision");
}

// The revisions that the successful saves answered, in ascending order.
std::vector<int> answered_revisions(const std::vector<Answers::Entry>& entries) {
  std::vector<int> revisions;
  for (const auto& e : entries) {
    if (e.answer.resolved) revisions.push_back(nlohmann::json::parse(e.answer.json).at("revision"));
  }
  std::ranges::sort(revisions);
  return revisions;
}

std::vector<int> one_to(std::size_t count) {
  std::vector<int> out(count);
  std::iota(out.begin(), out.end(), 1);
  return out;
}

// The bound is never reached here: the saves wait for the stopped writer, and every other call
// is answered while they wait. Once the writer is gone, every waiting save is stored.
TEST(WaitingWriters, OtherCommandsAnswerWhileSavesOfOneThemeWait) {
  constexpr int kWaitingSaves = 80;
  const std::string busy_id = "local-0123456789ab";
  test_support::FixtureEngine engine;
  const auto app = engine.shell.app_data;
  const auto art = png(16, 16);
  ASSERT_TRUE(ts::install_verified_theme(app, web_manifest("aurora", "Aurora", art), art));
  test_support::StoppedLockHolder holder(app / "themes" / ("." + busy_id + ".lock"));
  ASSERT_TRUE(holder.holding());

  Answers answers;
  std::size_t saves_answered_before_release = 0;
  {
    CommandSurface surface(engine.shell, std::chrono::hours(1));
    const auto send = [&](std::string name, std::string arguments, std::string label) {
      EXPECT_TRUE(surface.send(std::move(name), std::move(arguments), answers.expect(label)));
    };

    const std::string busy_save = save_arguments(draft(busy_id), art);
    for (int i = 0; i < kWaitingSaves; ++i) send("save_local_theme", busy_save, "waiting save");
    std::this_thread::sleep_for(300ms);  // the saves reach the lock

    const std::vector<std::string> others = {"list_installed_themes", "artwork of another theme",
                                             "save of another theme", "engine_status"};
    send("list_installed_themes", "{}", others[0]);
    send("read_installed_theme_artwork", R"({"themeId":"aurora"})", others[1]);
    send("save_local_theme", save_arguments(draft("local-00000000000b"), art), others[2]);
    send("engine_status", "{}", others[3]);
    const auto others_until = Clock::now() + 60s;
    for (const auto& label : others) answers.wait_for(label, 1, others_until);
    for (const auto& e : answers.entries()) {
      saves_answered_before_release += e.label == "waiting save";
    }
    EXPECT_TRUE(holder.still_holding()) << "the stopped writer was ended from outside the test";
    holder.release();
    ASSERT_TRUE(answers.wait_for_all(Clock::now() + 60s));
  }

  std::vector<Answers::Entry> saves;
  double slowest_other = 0;
  for (const auto& e : answers.entries()) {
    if (e.label == "waiting save") {
      saves.push_back(e);
      continue;
    }
    SCOPED_TRACE(e.label);
    const double seconds = std::chrono::duration<double>(e.took).count();
    slowest_other = std::max(slowest_other, seconds);
    std::cout << e.label << " answered after " << seconds << " s\n";
    EXPECT_TRUE(e.answer.resolved) << e.answer.json.substr(0, 300);
  }
  std::cout << "slowest other call while " << kWaitingSaves << " saves waited: " << slowest_other
            << " s\n";
  EXPECT_EQ(saves_answered_before_release, 0u);
  EXPECT_EQ(answered_revisions(saves), one_to(kWaitingSaves));
  EXPECT_EQ(stored_revision(app, busy_id), kWaitingSaves);
}

// Queued behind one another, the saves do not each wait the bound anew: the stopped writer has
// kept the lock from before the first of them was called, so they give up together, whether it
// recorded when it took the lock, as every writer does, or left whatever an earlier writer wrote.
TEST(WaitingWriters, QueuedSavesGiveUpTogetherOnAStoppedWriter) {
  constexpr int kWaitingSaves = 80;
  const auto bound = 200ms;
  const std::string id = "local-0123456789ab";
  const auto moment = [](std::int64_t nanoseconds) {
    return std::string(reinterpret_cast<const char*>(&nanoseconds), sizeof nanoseconds);
  };
  const struct {
    const char* label;
    std::string lock_file;
    bool recorded;  // the stopped writer recorded when it took the lock, as every writer does
  } cases[] = {
      {"no earlier writer", "", false},
      {"an earlier writer long ago", moment(1), false},
      {"an earlier writer before the machine restarted", moment(INT64_MAX / 2), false},
      {"the stopped writer recorded when it took the lock", moment(1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::FixtureEngine engine;
    const auto library = engine.shell.app_data / "themes";
    test_support::write_file(library / ("." + id + ".lock"), c.lock_file);
    auto holder =
        c.recorded
            ? std::make_unique<test_support::StoppedLockHolder>(library, id)
            : std::make_unique<test_support::StoppedLockHolder>(library / ("." + id + ".lock"));
    ASSERT_TRUE(holder->holding());
    if (c.recorded) {
      ASSERT_NE(test_support::read_file(library / ("." + id + ".lock")), c.lock_file);
    }

    Answers answers;
    {
      CommandSurface surface(engine.shell, bound);
      const std::string save = save_arguments(draft(id), png(16, 16));
      for (int i = 0; i < kWaitingSaves; ++i) {
        EXPECT_TRUE(surface.send("save_local_theme", save, answers.expect("save")));
      }
      // Waiting the bound once per queued save would take far longer than this; past it the
      // writer is let go, and the saves that still wait are stored, which the test reports.
      answers.wait_for_all(Clock::now() + kWaitingSaves * bound / 2);
      EXPECT_TRUE(holder->still_holding()) << "the stopped writer was ended from outside the test";
      holder->release();
      ASSERT_TRUE(answers.wait_for_all(Clock::now() + 60s));
    }
    int given_up = 0;
    double slowest = 0;
    for (const auto& e : answers.entries()) {
      given_up += gave_up(e.answer) ? 1 : 0;
      slowest = std::max(slowest, std::chrono::duration<double>(e.took).count());
    }
    std::cout << kWaitingSaves << " queued saves behind a stopped writer (" << c.label
              << "), bound " << std::chrono::duration<double>(bound).count() << " s: " << given_up
              << " gave up; the last answered after " << slowest << " s\n";
    EXPECT_EQ(given_up, kWaitingSaves);
    EXPECT_EQ(names(library), std::vector<std::string>{"." + id + ".lock"});
  }
}

// One process of the test below: saves `id` `count` times at once through a command surface of
// its own and writes each answer as a line "<1|0> <json>" to `out`. Forked from a process that
// runs no thread yet, so it may start threads of its own.
[[noreturn]] void save_in_this_process(const fs::path& app_data, const std::string& id, int count,
                                       Clock::duration bound, const fs::path& out) {
  test_support::FakeShell shell;
  shell.app_data = app_data;
  Answers answers;
  {
    CommandSurface surface(shell, bound);
    const std::string save = save_arguments(draft(id), png(16, 16));
    for (int i = 0; i < count; ++i) surface.send("save_local_theme", save, answers.expect("save"));
    answers.wait_for_all(Clock::now() + 10min);
  }
  std::ofstream file(out);
  for (const auto& e : answers.entries()) {
    file << (e.answer.resolved ? 1 : 0) << ' ' << e.answer.json << '\n';
  }
  file.close();
  ::_exit(file && answers.entries().size() == static_cast<std::size_t>(count) ? 0 : 1);
}

// Two instances of the application save one theme many times at once, and nobody stops: the lock
// keeps changing hands, so no save gives up, however long it waits in its process's queue and at
// the lock, and every save that succeeded stored a revision of its own.
TEST(WaitingWriters, TwoProcessesSavingOneThemeAtOnceAllSucceed) {
  constexpr int kSavesEach = 100;
  // Longer than any one save holds the lock here, far shorter than all of them take together.
  const auto bound = 2s;
  const std::string id = "local-0123456789ab";
  test_support::TempDir temp;
  const auto app = temp.path() / "data";
  fs::create_directories(app);

  const auto start = Clock::now();
  std::vector<pid_t> children;
  for (const char* out : {"first", "second"}) {
    const pid_t child = ::fork();
    if (child == 0) save_in_this_process(app, id, kSavesEach, bound, temp.path() / out);
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<Answers::Entry> saves;
  int given_up = 0;
  for (const char* out : {"first", "second"}) {
    std::ifstream file(temp.path() / out);
    for (std::string line; std::getline(file, line);) {
      const ipc::Answer answer{line.starts_with('1'), line.substr(2)};
      given_up += gave_up(answer) ? 1 : 0;
      if (!answer.resolved && !gave_up(answer)) ADD_FAILURE() << answer.json;
      saves.push_back({"save", answer, {}});
    }
  }
  std::cout << "2 processes x " << kSavesEach << " saves of one theme at once, bound "
            << std::chrono::duration<double>(bound).count() << " s: " << given_up << " of "
            << saves.size() << " gave up; " << seconds << " s in all\n";
  ASSERT_EQ(saves.size(), 2u * kSavesEach);
  EXPECT_EQ(given_up, 0);
  const auto revisions = answered_revisions(saves);
  EXPECT_EQ(revisions, one_to(revisions.size()));
  EXPECT_EQ(stored_revision(app, id), static_cast<int>(revisions.size()));
}

}  // namespace
