// The import commands end to end against the HTTPS test server (inside tests/download/netns.sh).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/themes_test_support.h"
#include "domain/manifest_json.h"
#include "download/test_world.h"
#include "json/json.h"
#include "services/theme_store/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using themes_test::Calls;
using namespace store_fixture;

// Files that the test server hands out under /file.
class Served {
 public:
  // Encodes the file's path as two lowercase hex digits per byte, high nibble first, so a byte
  // 0x2F becomes "2f"; the bytes are written first so the file exists before its URL is used.
  std::string url(const std::string& name, std::string_view bytes) {
    const auto file = dir_.path() / name;
    write(file, bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : file.string()) {
      hex += kHex[c >> 4];
      hex += kHex[c & 0xF];
    }
    return "https://kestro.test/file?path=" + hex;
  }
  // Lets binary image bytes be served by viewing them as characters without copying.
  std::string url(const std::string& name, const Bytes& bytes) {
    return url(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

 private:
  // Served files live only as long as this object, so it must outlive every call that downloads
  // them.
  test_support::TempDir dir_;
};

// Both values go through write_string, so quotes or backslashes in a URL or ID are escaped in the
// argument JSON.
std::string import_args(const std::string& url, const std::string& id) {
  std::string out = R"({"sourceUrl":)";
  json::write_string(out, url);
  out += R"(,"expectedThemeId":)";
  json::write_string(out, id);
  return out + "}";
}

// A theme whose manifest's artwork URL points at the served artwork.
struct RemoteTheme {
  Bytes artwork = png(48, 24);
  domain::manifest::ThemeManifest manifest;
  std::string manifest_url;

  RemoteTheme(Served& served, const std::string& id, const Bytes& served_artwork) {
    manifest = web_manifest(id, "Remote " + id, artwork);
    manifest.artwork.url = served.url(id + ".png", served_artwork);
    // The manifest is served only after its artwork URL is rewritten, so the downloaded manifest
    // points at the served artwork.
    manifest_url = served.url(id + ".json", json::to_pretty(manifest));
  }
};

std::string code_of(const std::string& rejection) {
  // at() throws when the rejection has no "code", which fails the test rather than comparing
  // against nothing.
  return nlohmann::json::parse(rejection).at("code");
}

TEST(DownloadThemeCommands, ManifestBodiesAtTheLimitAndBadEncodings) {
  SKIP_OUTSIDE_TEST_WORLD();
  Calls calls;
  Served served;
  const std::string text = json::to_pretty(web_manifest("aurora", "Aurora", png(8, 8)));
  std::string at_limit = text;
  // Padding with spaces keeps the JSON valid while making it exactly 262,144 bytes; this size is
  // accepted and one byte more is DOWNLOAD_TOO_LARGE, so the limit is inclusive.
  at_limit.resize(262'144, ' ');
  std::string with_ff = text;
  with_ff[5] = '\xFF';

  const auto manifest = nlohmann::json::parse(calls.resolved(
      "fetch_theme_manifest", import_args(served.url("limit.json", at_limit), "aurora")));
  EXPECT_EQ(manifest.at("id"), "aurora");

  EXPECT_EQ(code_of(calls.rejected("fetch_theme_manifest",
                                   import_args(served.url("over.json", at_limit + " "), "aurora"))),
            "DOWNLOAD_TOO_LARGE");
  // A leading byte-order mark passes the encoding check but fails JSON parsing.
  EXPECT_EQ(
      code_of(calls.rejected("fetch_theme_manifest",
                             import_args(served.url("bom.json", "\xEF\xBB\xBF" + text), "aurora"))),
      "INVALID_MANIFEST_JSON");
  EXPECT_EQ(
      calls.rejected("fetch_theme_manifest", import_args(served.url("ff.json", with_ff), "aurora")),
      R"({"code":"INVALID_MANIFEST_ENCODING","message":"invalid utf-8 sequence of 1 bytes from index 5"})");
  // The expected ID differs only in case, and that is still a mismatch.
  EXPECT_EQ(
      calls.rejected("fetch_theme_manifest", import_args(served.url("case.json", text), "Aurora")),
      R"({"code":"THEME_ID_MISMATCH","message":"Deep-link theme ID does not match the downloaded manifest."})");
}

TEST(DownloadThemeCommands, InstallRemoteThemeStoresWhatWasDownloaded) {
  SKIP_OUTSIDE_TEST_WORLD();
  Calls calls;
  Served served;
  RemoteTheme theme(served, "aurora", png(48, 24));
  const auto installed = nlohmann::json::parse(
      calls.resolved("install_remote_theme", import_args(theme.manifest_url, "aurora")));
  const auto dir = calls.app_data_dir() / "themes" / "aurora";
  EXPECT_EQ(installed.at("artworkPath"), (dir / "background.png").string());
  EXPECT_EQ(read_bytes(dir / "background.png"), theme.artwork);
  const auto listed = nlohmann::json::parse(calls.resolved("list_installed_themes", "{}"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("name"), "Remote aurora");
}

TEST(DownloadThemeCommands, ArtworkLargerThanItsManifestSaysStoresNothing) {
  SKIP_OUTSIDE_TEST_WORLD();
  Calls calls;
  Served served;
  auto larger = png(48, 24);
  larger.push_back(7);
  RemoteTheme theme(served, "aurora", larger);
  EXPECT_EQ(
      code_of(calls.rejected("install_remote_theme", import_args(theme.manifest_url, "aurora"))),
      "IMAGE_BYTE_LENGTH_MISMATCH");
  // Not even the application data directory is created when the artwork check fails.
  EXPECT_FALSE(fs::exists(calls.app_data_dir()));
}

TEST(DownloadThemeCommands, MissingHomeFailsOnlyAfterBothDownloads) {
  SKIP_OUTSIDE_TEST_WORLD();
  Calls calls(/*has_home=*/false);
  Served served;
  RemoteTheme theme(served, "borealis", png(48, 24));
  const std::string& artwork_url = theme.manifest.artwork.url;
  // The hex-encoded path after "path=" is the key the test server counts requests by.
  const std::string artwork_path = artwork_url.substr(artwork_url.find("path=") + 5);
  EXPECT_EQ(calls.rejected("install_remote_theme", import_args(theme.manifest_url, "borealis")),
            R"({"code":"APP_DATA_PATH_FAILED","message":"unknown path"})");
  // One artwork request shows the home directory is needed only after both downloads have
  // finished.
  EXPECT_EQ(download_test::requests_received(artwork_path), 1);
  EXPECT_EQ(calls.rejected("list_installed_themes", "{}"),
            R"({"code":"APP_DATA_PATH_FAILED","message":"unknown path"})");
}

// No test-world skip is needed because argument errors are decided before any download.
TEST(DownloadThemeCommands, ArgumentErrors) {
  Calls calls;
  const auto text =
      nlohmann::json::parse(calls.rejected("fetch_theme_manifest", R"({"sourceUrl":"https://x"})"));
  EXPECT_EQ(text,
            "invalid args `expectedThemeId` for command `fetch_theme_manifest`: command "
            "fetch_theme_manifest missing required key expectedThemeId");
  const auto no_url =
      nlohmann::json::parse(calls.rejected("install_remote_theme", R"({"expectedThemeId":1})"));
  EXPECT_EQ(no_url,
            "invalid args `sourceUrl` for command `install_remote_theme`: command "
            "install_remote_theme missing required key sourceUrl");
}

}  // namespace
