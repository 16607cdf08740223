// The library under kills at random moments and under writers racing on one id.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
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

// One write of version `i % 2`: the web theme on even rounds, the local one on odd rounds.
error::Result<error::Unit> write_round(const fs::path& app, const Versions& v, unsigned i) {
  const unsigned which = (i / 2) % 2;
  if (i % 2 == 0) {
    auto r = ts::install_verified_theme(app, v.web[which], v.art[which]);
    if (!r) return error::fail(r.error());
  } else {
    auto r = ts::save_local_theme(app, v.local[which], v.art[which]);
    if (!r) return error::fail(r.error());
  }
  return error::Unit{};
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

TEST(StoreReliability, RacingWritersLeaveOneWholeTheme) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const Versions v;
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  std::vector<std::string> unexpected;
  std::mutex unexpected_mutex;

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
        if (r) continue;
        ++failures;
        if (r.error().code != "BACKUP_THEME_FAILED" && r.error().code != "COMMIT_THEME_FAILED") {
          std::lock_guard lock(unexpected_mutex);
          unexpected.push_back(r.error().code + ": " + r.error().message);
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  writing = false;
  reader.join();

  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  EXPECT_EQ(bad_reads, 0);
  std::set<std::string> seen;
  expect_whole_library(app, v, seen);
  EXPECT_EQ(seen, (std::set<std::string>{kWebId, kLocalId}));
  std::cout << "racing writers: " << failures << " of 96 writes failed in the commit\n";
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
