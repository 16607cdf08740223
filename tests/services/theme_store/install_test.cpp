/*
 * Exercises install_verified_theme, which places a manifest and its artwork under the app data's
 * "themes" library, in a directory named by the manifest id. The tests check the layout written
 * and the result's JSON. They check that a repeat install swaps out the whole directory, and that
 * refused input or a library that is a symlink or cannot be created leaves the disk untouched.
 * Each test builds its own temporary root and uses the store_fixture helpers to make images and
 * manifests.
 */
#include <gtest/gtest.h>

#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

// After success the library holds only the theme directory and its id's lock file, so no working
// directory used on the way is left behind.
TEST(Install, NewThemeIsOneRenameAndLeavesNoWorkingDirectory) {
  test_support::TempDir temp;
  const auto artwork = png(64, 32);
  const auto manifest = web_manifest("aurora-night", "Aurora Night", artwork);
  const auto installed = ts::install_verified_theme(temp.path() / "app", manifest, artwork);
  ASSERT_TRUE(installed) << installed.error().message;

  const auto theme = temp.path() / "app" / "themes" / "aurora-night";
  EXPECT_EQ(installed->manifestPath, (theme / "manifest.json").string());
  EXPECT_EQ(installed->artworkPath, (theme / "background.png").string());
  // The result's JSON keeps the order id, manifestPath, artworkPath, with both paths as plain
  // strings.
  EXPECT_EQ(json::to_compact(*installed),
            R"({"id":"aurora-night","manifestPath":")" + (theme / "manifest.json").string() +
                R"(","artworkPath":")" + (theme / "background.png").string() + R"("})");
  // Beside the theme only the writers' lock file of its id, which stays for good.
  EXPECT_EQ(names(temp.path() / "app" / "themes"),
            (std::vector<std::string>{".aurora-night.lock", "aurora-night"}));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "app" / "themes" / ".aurora-night.lock"));
  EXPECT_EQ(names(theme), (std::vector<std::string>{"background.png", "manifest.json"}));
  EXPECT_EQ(read_bytes(theme / "background.png"), artwork);
  // The stored manifest is re-encoded, indented, without a final line break.
  EXPECT_EQ(read(theme / "manifest.json"), json::to_pretty(manifest));
}

TEST(Install, ReplacesTheWholeDirectory) {
  test_support::TempDir temp;
  const auto app = temp.path();
  const auto theme = app / "themes" / "aurora-night";
  const auto old_art = png(10, 10);
  ASSERT_TRUE(
      ts::install_verified_theme(app, web_manifest("aurora-night", "Old", old_art), old_art));
  // A file the new theme doesn't have: it must be gone afterwards, which shows the old directory
  // is replaced, not merged into.
  write(theme / "theme.json", "{}");

  const auto new_art = jpeg(20, 10);
  ASSERT_TRUE(
      ts::install_verified_theme(app, web_manifest("aurora-night", "New", new_art), new_art));
  // The artwork's file name follows its image type: background.jpg now, and no stale
  // background.png remains.
  EXPECT_EQ(names(theme), (std::vector<std::string>{"background.jpg", "manifest.json"}));
  EXPECT_EQ(names(app / "themes"),
            (std::vector<std::string>{".aurora-night.lock", "aurora-night"}));
}

TEST(Install, RefusedManifestOrArtworkCreatesNothing) {
  test_support::TempDir temp;
  const auto artwork = png(64, 32);
  auto bad_id = web_manifest("aurora-night", "Aurora", artwork);
  // This id breaks a manifest rule, so the install is refused with INVALID_THEME_ID.
  bad_id.id = "Aurora";
  // Artwork one byte longer than the size the manifest declares for it.
  auto longer = artwork;
  longer.push_back(0);
  const struct {
    const char* label;
    domain::manifest::ThemeManifest manifest;
    Bytes artwork;
    const char* code;
  } cases[] = {
      {"manifest rule", bad_id, artwork, "INVALID_THEME_ID"},
      {"artwork longer than declared", web_manifest("aurora", "Aurora", artwork), longer,
       "IMAGE_BYTE_LENGTH_MISMATCH"},
  };
  for (const auto& c : cases) {
    const auto result = ts::install_verified_theme(temp.path() / "app", c.manifest, c.artwork);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error().code, c.code) << c.label << ": " << result.error().message;
    // The checks fail before anything is created, so not even the app directory appears.
    EXPECT_FALSE(fs::exists(temp.path() / "app")) << c.label;
  }
}

// A "themes" library that is a directory symlink is refused, and the link's path appears in the
// message.
TEST(Install, LibraryThatIsASymlinkIsRefusedAndNothingIsWrittenThroughIt) {
  test_support::TempDir temp;
  fs::create_directories(temp.path() / "app");
  fs::create_directory(temp.path() / "elsewhere");
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "app" / "themes");
  const auto artwork = png(8, 8);
  const auto result =
      ts::install_verified_theme(temp.path() / "app", web_manifest("a", "A", artwork), artwork);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "THEME_SYMLINK_FORBIDDEN");
  EXPECT_EQ(result.error().message,
            "Managed theme path cannot be a symlink: " + (temp.path() / "app" / "themes").string());
  // Nothing was written through the link into its target.
  EXPECT_TRUE(fs::is_empty(temp.path() / "elsewhere"));
}

TEST(Install, LibraryThatCannotBeCreatedFailsFirst) {
  test_support::TempDir temp;
  // A regular file where the library directory should go makes the library's creation fail.
  write(temp.path() / "themes", "a file where the library belongs");
  const auto artwork = png(8, 8);
  const auto result =
      ts::install_verified_theme(temp.path(), web_manifest("a", "A", artwork), artwork);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "CREATE_THEME_DIRECTORY_FAILED");
  // Only the system-text suffix is checked, not which error it names.
  EXPECT_NE(result.error().message.find("(os error "), std::string::npos) << result.error().message;
}

}  // namespace
