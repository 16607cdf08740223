// The library under kills at random moments and under writers racing on one id: every writer
// waits its turn, so no reported save or install is silently undone by another.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <thread>

#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

constexpr const char* kWebId = "crash-web";
constexpr const char* kLocalId = "local-0123456789ab";

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// 1, 2, ... n: the revisions of n saves that each followed the one before.
std::vector<std::uint32_t> one_to(std::uint32_t n) {
  std::vector<std::uint32_t> out(n);
  std::iota(out.begin(), out.end(), 1u);
  return out;
}

// Two complete versions of each theme; the versions differ in artwork type, so a directory that
// mixed them would hold two artwork files or a manifest that names the other one.
struct Versions {
  Bytes art[2] = {png(64, 32, 512, 1), jpeg(48, 24)};
  domain::manifest::ThemeManifest web[2] = {web_manifest(kWebId, "Version A", art[0]),
                                            web_manifest(kWebId, "Version B", art[1])};
  domain::local_theme::LocalThemeDraft local[2] = {draft(kLocalId, "Local A"),
                                                   draft(kLocalId, "Local B")};

  bool is_version(const Bytes& bytes) const { return bytes == art[0] || bytes == art[1]; }
};

// One write of version `i % 2`: the web theme on even rounds, the local one on odd rounds. A save
// gives the revision it reported.
error::Result<std::optional<std::uint32_t>> write_round(const fs::path& app, const Versions& v,
                                                        unsigned i) {
  const unsigned which = (i / 2) % 2;
  if (i % 2 == 0) {
    auto r = ts::install_verified_theme(app, v.web[which], v.art[which]);
    if (!r) return error::fail(r.error());
    return std::optional<std::uint32_t>();
  }
  auto r = ts::save_local_theme(app, v.local[which], v.art[which]);
  if (!r) return error::fail(r.error());
  return std::optional<std::uint32_t>(r->revision);
}

// Every listed theme reads back whole as one of the two versions.
void expect_whole_library(const fs::path& app, const Versions& v, std::set<std::string>& seen) {
  const auto listed = ts::list_installed_themes(app);
  ASSERT_TRUE(listed) << listed.error().code << ": " << listed.error().message;
  std::set<std::string> now;
  for (const auto& row : *listed) {
    now.insert(row.id);
    const auto edit = ts::read_installed_theme_for_edit(app, row.id);
    ASSERT_TRUE(edit) << row.id << ": " << edit.error().code << ": " << edit.error().message;
    EXPECT_TRUE(v.is_version(edit->bytes)) << row.id;
    const auto dir = app / "themes" / row.id;
    EXPECT_EQ(fs::exists(dir / "background.png") + fs::exists(dir / "background.jpg"), 1) << row.id;
    if (row.id == kWebId) {
      EXPECT_FALSE(edit->localDraft);
      EXPECT_EQ(edit->bytes == v.art[0], row.name == "Version A");
    } else {
      ASSERT_TRUE(edit->localDraft);
      EXPECT_EQ(edit->localDraft->name, row.name);
    }
  }
  for (const auto& id : seen) EXPECT_TRUE(now.contains(id)) << id << " vanished";
  seen.insert(now.begin(), now.end());
}

TEST(StoreReliability, KilledWritersNeverLeaveAVanishedOrMixedTheme) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const Versions v;
  std::set<std::string> seen;
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> delay_us(0, 30'000);
  int kills_during_work = 0;
  int missing_moments = 0;
  for (int round = 0; round < 150; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned i = static_cast<unsigned>(round);; ++i) (void)write_round(app, v, i);
    }
    // Until the kill, watch the installed themes: not even for an instant may one be missing.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& id : seen) {
        if (!fs::exists(app / "themes" / id)) ++missing_moments;
      }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    kills_during_work += WIFSIGNALED(status) ? 1 : 0;
    expect_whole_library(app, v, seen);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(kills_during_work, 150);
  EXPECT_EQ(missing_moments, 0);
  EXPECT_EQ(seen, (std::set<std::string>{kWebId, kLocalId}));
}

TEST(StoreReliability, RacingWritersAllSucceedInTurn) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const Versions v;
  std::atomic<bool> writing{true};
  std::vector<std::string> failures;
  std::vector<std::uint32_t> revisions;
  std::mutex results_mutex;

  // A reader alongside: whatever it manages to read is one whole version.
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (writing) {
      for (const char* id : {kWebId, kLocalId}) {
        const auto art = ts::read_installed_theme_artwork(app, id);
        if (art && !v.is_version(art->bytes)) ++bad_reads;
      }
    }
  });

  std::vector<std::thread> writers;
  for (unsigned t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      for (unsigned round = 0; round < 12; ++round) {
        const auto r = write_round(app, v, t + round * 8);
        std::lock_guard lock(results_mutex);
        if (!r) {
          failures.push_back(r.error().code + ": " + r.error().message);
        } else if (*r) {
          revisions.push_back(**r);
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  writing = false;
  reader.join();

  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures.front();
  EXPECT_EQ(bad_reads, 0);
  // Each of the 48 saves wrote its own revision on top of the one before.
  EXPECT_EQ(sorted(revisions), one_to(48));
  std::set<std::string> seen;
  expect_whole_library(app, v, seen);
  EXPECT_EQ(seen, (std::set<std::string>{kWebId, kLocalId}));
  const auto edit = ts::read_installed_theme_for_edit(app, kLocalId);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->summary.revision, 48u);
}

// Saves of one new local theme from many threads at once: `threads` x `saves_each` saves.
TEST(StoreReliability, OverlappingSavesEachReportADistinctRevisionThatWasStored) {
  test_support::TempDir temp;
  const auto app = temp.path();
  constexpr unsigned kThreads = 8;
  constexpr unsigned kSavesEach = 50;
  const auto image = png(16, 16);
  std::vector<std::uint32_t> revisions;
  std::vector<std::string> failures;
  std::mutex results_mutex;
  std::vector<std::thread> savers;
  for (unsigned t = 0; t < kThreads; ++t) {
    savers.emplace_back([&] {
      for (unsigned n = 0; n < kSavesEach; ++n) {
        const auto saved = ts::save_local_theme(app, draft(kLocalId), image);
        std::lock_guard lock(results_mutex);
        if (saved) {
          revisions.push_back(saved->revision);
        } else {
          failures.push_back(saved.error().code + ": " + saved.error().message);
        }
      }
    });
  }
  for (auto& s : savers) s.join();

  const auto edit = ts::read_installed_theme_for_edit(app, kLocalId);
  ASSERT_TRUE(edit) << edit.error().code;
  const auto distinct = std::set<std::uint32_t>(revisions.begin(), revisions.end()).size();
  std::cout << "overlapping saves: " << revisions.size() << " reported success, " << distinct
            << " distinct revisions, final revision " << edit->summary.revision << "\n";
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(sorted(revisions), one_to(kThreads * kSavesEach));
  EXPECT_EQ(edit->summary.revision, kThreads * kSavesEach);
}

TEST(StoreReliability, SavesFromTwoProcessesAreSerialised) {
  test_support::TempDir temp;
  const auto app = temp.path();
  constexpr unsigned kSavesEach = 60;
  const auto image = png(16, 16);
  int gate[2];
  int results[2];
  ASSERT_EQ(::pipe(gate), 0);
  ASSERT_EQ(::pipe(results), 0);
  auto save_all = [&](std::vector<std::uint32_t>& out) {
    for (unsigned n = 0; n < kSavesEach; ++n) {
      const auto saved = ts::save_local_theme(app, draft(kLocalId), image);
      out.push_back(saved ? saved->revision : 0);  // 0: the save failed
    }
  };

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char go = 0;
    const bool opened = ::read(gate[0], &go, 1) == 1;
    std::vector<std::uint32_t> mine;
    if (opened) save_all(mine);
    const auto size = static_cast<ssize_t>(mine.size() * sizeof(std::uint32_t));
    ::_exit(::write(results[1], mine.data(), static_cast<std::size_t>(size)) == size ? 0 : 1);
  }
  ::close(results[1]);
  std::vector<std::uint32_t> revisions;
  ASSERT_EQ(::write(gate[1], "g", 1), 1);
  save_all(revisions);
  std::vector<std::uint32_t> theirs(kSavesEach);
  const auto want = static_cast<ssize_t>(theirs.size() * sizeof(std::uint32_t));
  ssize_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(results[0], reinterpret_cast<char*>(theirs.data()) + got,
                             static_cast<std::size_t>(want - got));
    if (n <= 0) break;
    got += n;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (const int fd : {gate[0], gate[1], results[0]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, want);

  revisions.insert(revisions.end(), theirs.begin(), theirs.end());
  const auto edit = ts::read_installed_theme_for_edit(app, kLocalId);
  ASSERT_TRUE(edit);
  const auto distinct = std::set<std::uint32_t>(revisions.begin(), revisions.end()).size();
  std::cout << "saves from two processes: "
            << std::count_if(revisions.begin(), revisions.end(), [](auto r) { return r != 0; })
            << " reported success, " << distinct << " distinct revisions, final revision "
            << edit->summary.revision << "\n";
  EXPECT_EQ(sorted(revisions), one_to(2 * kSavesEach));
  EXPECT_EQ(edit->summary.revision, 2 * kSavesEach);
}

// Once an install of an id has reported success, the theme is a web theme, and no local save can
// follow it: a save that began before the install must not land on top of it afterwards.
TEST(StoreReliability, SaveThatOverlapsAnInstallNeverUndoesIt) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const auto image = png(16, 16);
  for (const char* id : {"local-00000000000a", "local-00000000000b", "local-00000000000c"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(ts::save_local_theme(app, draft(id), image));
    const auto web = web_manifest(id, "Installed", image);
    std::atomic<bool> installed{false};
    std::atomic<int> saves_after_install{0};
    std::vector<std::string> unexpected;
    std::mutex unexpected_mutex;
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
      savers.emplace_back([&] {
        // Keep saving until a few saves have been tried after the install.
        while (saves_after_install < 8) {
          const bool after = installed;
          const auto saved = ts::save_local_theme(app, draft(id), image);
          if (after) ++saves_after_install;
          if (!saved && saved.error().code != "LOCAL_THEME_EDIT_FORBIDDEN") {
            std::lock_guard lock(unexpected_mutex);
            unexpected.push_back(saved.error().code + ": " + saved.error().message);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto install = ts::install_verified_theme(app, web, image);
    installed = true;
    for (auto& s : savers) s.join();
    ASSERT_TRUE(install) << install.error().code;
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    const auto edit = ts::read_installed_theme_for_edit(app, id);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->summary.source, "web");
    EXPECT_EQ(edit->summary.name, "Installed");
  }
}

// Reads of one id while saves of it commit again and again: every theme on disk stays whole, so
// every read gives one whole version, old or new, and none reports the theme as corrupt.
TEST(StoreReliability, ReadsRacingSavesSeeOneWholeVersion) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const Versions v;
  ASSERT_TRUE(ts::save_local_theme(app, v.local[0], v.art[0]));
  const auto name_of = [&](const Bytes& art) { return art == v.art[0] ? "Local A" : "Local B"; };

  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (unsigned i = 1; i <= 300; ++i) {
      EXPECT_TRUE(ts::save_local_theme(app, v.local[i % 2], v.art[i % 2]));
    }
    writing = false;
  });
  std::map<std::string, int> faults;
  int reads = 0;
  while (writing) {
    reads += 3;
    const auto listed = ts::list_installed_themes(app);
    if (!listed) ++faults["listing " + listed.error().code];
    const auto edit = ts::read_installed_theme_for_edit(app, kLocalId);
    if (!edit) {
      ++faults["read for edit " + edit.error().code];
    } else if (!v.is_version(edit->bytes) || !edit->localDraft ||
               edit->summary.name != name_of(edit->bytes) ||
               edit->localDraft->name != edit->summary.name) {
      ++faults["read for edit of two versions"];
    }
    const auto art = ts::read_installed_theme_artwork(app, kLocalId);
    if (!art) ++faults["artwork read " + art.error().code];
  }
  writer.join();
  std::string seen;
  for (const auto& [what, n] : faults) seen += std::to_string(n) + " " + what + "; ";
  EXPECT_TRUE(faults.empty()) << seen << "of " << reads << " reads";
}

}  // namespace
