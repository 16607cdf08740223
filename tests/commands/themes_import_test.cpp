/*
 * Tests the import steps directly, without the dispatcher: UTF-8 checking of downloaded bytes,
 * turning a downloaded body into a manifest for an expected ID, and install_remote_theme_with
 * driven by a fake downloader. FakeDownloads answers from fixed bodies and records each URL with
 * the byte limit it was asked with. InstallRemote builds a command context over a temporary home
 * and blocks on a promise until the install's completion callback delivers its result.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>

#include "app/paths.h"
#include "commands/themes.h"
#include "commands/utf8_check.h"
#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/download/network.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace themes = commands::themes;
using namespace store_fixture;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A null fault means the bytes must pass; otherwise the exact text names the bad sequence's length
// and start index, or an incomplete sequence at the end.
TEST(ThemesImport, Utf8Faults) {
  const struct {
    Bytes bytes;
    const char* fault;
  } cases[] = {
      {bytes_of("plain \xE2\x82\xAC \xF0\x9F\x98\x80"), nullptr},
      {{'{', 0xFF, '}'}, "invalid utf-8 sequence of 1 bytes from index 1"},
      {{'a', 0xC0, 0x80}, "invalid utf-8 sequence of 1 bytes from index 1"},
      {{0xE0, 0x80, 0x80}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {{'a', 'b', 0xE1, 0x80, 'x'}, "invalid utf-8 sequence of 2 bytes from index 2"},
      {{0xF0, 0x9F, 0x98, 'x'}, "invalid utf-8 sequence of 3 bytes from index 0"},
      {{0xED, 0xA0, 0x80}, "invalid utf-8 sequence of 1 bytes from index 0"},
      {{'a', 0xF0, 0x9F, 0x98}, "incomplete utf-8 byte sequence from index 1"},
      {{0xC3}, "incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& c : cases) {
    const auto fault = commands::utf8_fault(c.bytes);
    if (c.fault == nullptr) {
      // The streamed value is evaluated only when the expectation fails, which is exactly when the
      // optional holds a fault.
      EXPECT_FALSE(fault) << *fault;
    } else {
      // value_or turns a missing fault into "none", so the comparison fails instead of throwing.
      EXPECT_EQ(fault.value_or("none"), c.fault);
    }
  }
}

TEST(ThemesImport, ManifestFromDownload) {
  const auto manifest = web_manifest("aurora-night", "Aurora Night", png(8, 8));
  const std::string text = json::to_compact(manifest);
  Bytes with_bom = bytes_of("\xEF\xBB\xBF" + text);
  Bytes with_ff = bytes_of(text);
  // Overwriting one byte keeps the length, so the reported index 10 matches this position.
  with_ff[10] = 0xFF;
  const struct {
    const char* label;
    Bytes body;
    std::string expected_id;
    const char* code;
    std::string message;
  } cases[] = {
      {"byte-order mark", with_bom, "aurora-night", "INVALID_MANIFEST_JSON", ""},
      {"byte 0xFF", with_ff, "aurora-night", "INVALID_MANIFEST_ENCODING",
       "invalid utf-8 sequence of 1 bytes from index 10"},
      {"id in other case", bytes_of(text), "Aurora-Night", "THEME_ID_MISMATCH",
       "Deep-link theme ID does not match the downloaded manifest."},
      {"empty expected id", bytes_of(text), "", "THEME_ID_MISMATCH", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = themes::manifest_from_download(c.body, c.expected_id);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code) << result.error().message;
    // An empty message means only the code is checked for that case.
    if (!c.message.empty()) {
      EXPECT_EQ(result.error().message, c.message);
    }
  }
  const auto passed = themes::manifest_from_download(bytes_of(text), "aurora-night");
  ASSERT_TRUE(passed);
  // A body that passes every check gives back a manifest equal to the one serialized.
  EXPECT_EQ(*passed, manifest);
}

// Serves fixed bodies by URL and records what was asked, with which limit.
class FakeDownloads {
 public:
  // Serving a URL again replaces its earlier body.
  void serve(std::string url, Bytes body) { bodies_[std::move(url)] = std::move(body); }

  themes::Download download() {
    // The lambda captures this, so the fake must outlive every download it hands out; done runs on
    // the calling thread before the lambda returns.
    return [this](std::string url, std::uint64_t limit, commands::Done<Bytes> done) {
      {
        std::lock_guard lock(mutex_);
        requests_.emplace_back(url, limit);
      }
      const auto found = bodies_.find(url);
      if (found == bodies_.end()) {
        done(error::fail("HTTP_STATUS_FAILED", std::string("404 Not Found")));
      } else if (found->second.size() > limit) {
        done(error::fail("DOWNLOAD_TOO_LARGE", std::string("too large")));
      } else {
        done(found->second);
      }
    };
  }

  // Returns a copy taken under the lock, so callers never read the vector while a download appends
  // to it.
  std::vector<std::pair<std::string, std::uint64_t>> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::map<std::string, Bytes> bodies_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::uint64_t>> requests_;
};

class InstallRemote : public ::testing::Test {
 protected:
  // Only the manifest is served here; each test decides whether the artwork URL is served, and an
  // unserved one answers a 404 failure.
  InstallRemote() {
    manifest_ = web_manifest("aurora-night", "Aurora Night", artwork_);
    downloads_.serve(kManifestUrl, bytes_of(json::to_pretty(manifest_)));
  }

  error::Result<services::theme_store::InstalledTheme> install(bool has_home = true) {
    const auto shell = std::make_shared<app::FixedShellHandle>(
        home_.path(), has_home ? home_.path().c_str() : nullptr);
    const commands::Context context{runtime_, shell, network_};
    std::promise<error::Result<services::theme_store::InstalledTheme>> promise;
    auto future = promise.get_future();
    themes::install_remote_theme_with(
        context, downloads_.download(), kManifestUrl, "aurora-night",
        [&promise](auto result) { promise.set_value(std::move(result)); });
    // Blocks until the completion callback runs, so it waits forever if install_remote_theme_with
    // never calls it.
    return future.get();
  }

  fs::path library() const { return app::app_data_dir_in(home_.path()) / "themes"; }

  static constexpr const char* kManifestUrl = "https://themes.example/aurora-night.json";
  Bytes artwork_ = png(32, 16);
  domain::manifest::ThemeManifest manifest_;
  FakeDownloads downloads_;

 private:
  test_support::TempDir home_;
  runtime::Runtime runtime_;
  services::download::Network network_;
};

TEST_F(InstallRemote, DownloadsWithTheirLimitsThenInstalls) {
  downloads_.serve(manifest_.artwork.url, artwork_);
  const auto installed = install();
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(installed->artworkPath, (library() / "aurora-night" / "background.png").string());
  EXPECT_EQ(read_bytes(library() / "aurora-night" / "background.png"), artwork_);
  // The order and limits show the manifest is fetched first with 262,144 bytes and the artwork
  // second with 16,777,216 bytes.
  EXPECT_EQ(downloads_.requests(),
            (std::vector<std::pair<std::string, std::uint64_t>>{
                {kManifestUrl, 262'144}, {manifest_.artwork.url, 16'777'216}}));
}

TEST_F(InstallRemote, ArtworkLargerThanItsManifestSaysStoresNothing) {
  auto larger = artwork_;
  larger.push_back(1);
  downloads_.serve(manifest_.artwork.url, larger);
  const auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().code, "IMAGE_BYTE_LENGTH_MISMATCH");
  // The library directory is not created when the artwork check fails.
  EXPECT_FALSE(fs::exists(library()));
}

TEST_F(InstallRemote, DownloadFailurePassesThrough) {
  const auto installed = install();
  ASSERT_FALSE(installed);
  // The downloader's own error code reaches the caller unchanged.
  EXPECT_EQ(installed.error().code, "HTTP_STATUS_FAILED");
  EXPECT_FALSE(fs::exists(library()));
}

TEST_F(InstallRemote, NoHomeFailsOnlyAfterBothDownloadsAndTheArtworkCheck) {
  downloads_.serve(manifest_.artwork.url, artwork_);
  const auto installed = install(/*has_home=*/false);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), error::CommandError("APP_DATA_PATH_FAILED", "unknown path"));
  // Both downloads ran before the missing home failed the install.
  EXPECT_EQ(downloads_.requests().size(), 2u);
}

}  // namespace
