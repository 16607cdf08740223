/*
 * Tests save_local_theme, which writes a theme the user made into the library as manifest.json,
 * theme.json and the artwork. The LocalSave fixture gives each test a temporary app directory,
 * with helpers that read and overwrite a theme's stored theme.json, so tests can plant revisions
 * or mismatches before a save. The tests cover the id a new theme gets, the generated manifest and
 * document, how the revision counts up, how new artwork replaces the old, and refusals that must
 * leave the library as it was.
 */
#include <gtest/gtest.h>

#include <regex>

#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using domain::local_theme::LocalThemeDocument;
using namespace store_fixture;

class LocalSave : public ::testing::Test {
 protected:
  fs::path app() const { return temp_.path(); }
  fs::path theme(const std::string& id) const { return temp_.path() / "themes" / id; }

  // Parses the stored theme.json; on failure it records the failure and gives a default document
  // so the test can go on.
  LocalThemeDocument document(const std::string& id) const {
    auto parsed = json::from_text<LocalThemeDocument>(read(theme(id) / "theme.json"));
    EXPECT_TRUE(parsed);
    return parsed ? *parsed : LocalThemeDocument{};
  }
  // Writes the document straight to disk, without going through the store, so a test can plant any
  // content.
  void store_document(const std::string& id, const LocalThemeDocument& doc) const {
    write(theme(id) / "theme.json", json::to_pretty(doc));
  }

 private:
  test_support::TempDir temp_;
};

TEST_F(LocalSave, NewThemeGetsALocalIdAndRevisionOne) {
  // With no id in the draft the theme is new, and the store makes up its id.
  const auto saved = ts::save_local_theme(app(), draft(std::nullopt), png(40, 30));
  ASSERT_TRUE(saved) << saved.error().message;
  // A new id is "local-" followed by 12 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(saved->id, std::regex("local-[0-9a-f]{12}"))) << saved->id;
  EXPECT_EQ(saved->revision, 1u);
  EXPECT_EQ(saved->manifestPath, (theme(saved->id) / "manifest.json").string());
  EXPECT_EQ(saved->artworkPath, (theme(saved->id) / "background.png").string());
  EXPECT_EQ(names(theme(saved->id)),
            (std::vector<std::string>{"background.png", "manifest.json", "theme.json"}));
  // The saved result's JSON keeps the order id, revision, manifestPath, artworkPath.
  EXPECT_EQ(json::to_compact(*saved),
            R"({"id":")" + saved->id + R"(","revision":1,"manifestPath":")" + saved->manifestPath +
                R"(","artworkPath":")" + saved->artworkPath + R"("})");
}

// The store fills in the manifest fields that the draft doesn't give, checked below; the artwork
// URL is built from the id and the artwork's file name.
TEST_F(LocalSave, GeneratedManifestAndDocument) {
  const auto image = png(40, 30);
  const auto saved = ts::save_local_theme(app(), draft("local-0123456789ab"), image);
  ASSERT_TRUE(saved) << saved.error().message;
  const auto manifest =
      domain::manifest::ThemeManifest::parse_and_validate(read(theme(saved->id) / "manifest.json"));
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->author.name, "本地用户");
  EXPECT_EQ(manifest->license.name, "Private local theme");
  EXPECT_EQ(manifest->artwork.url, "https://local-theme.invalid/local-0123456789ab/background.png");
  // The artwork's byte count and width come from the image itself, here 40 by 30.
  EXPECT_EQ(manifest->artwork.bytes, image.size());
  EXPECT_EQ(manifest->artwork.width, 40u);
  EXPECT_EQ(manifest->appearance, domain::manifest::Appearance::Light);
  EXPECT_EQ(manifest->art.safeArea, domain::manifest::SafeArea::Center);
  EXPECT_EQ(manifest->art.portraitFocusY, 0.3f);
  EXPECT_EQ(manifest->compatibility.engineRevision, "f7bf17e");

  const auto doc = document(saved->id);
  EXPECT_EQ(doc.copy.themeLabel, "Evening Tide");
  EXPECT_EQ(doc.artwork.fileName, "background.png");
  // The document and the manifest carry the same artwork hash.
  EXPECT_EQ(doc.artwork.sha256, manifest->artwork.sha256);
  EXPECT_EQ(doc.palette.text, "#f4f5f8");
}

// The next revision is the stored document's plus one: 3 becomes 4, while the largest uint32 value
// stays as it is instead of wrapping to 0.
TEST_F(LocalSave, RevisionFollowsTheStoredDocumentAndSaturates) {
  const std::string id = "local-0123456789ab";
  ASSERT_TRUE(ts::save_local_theme(app(), draft(id), png(4, 4)));
  for (const auto& [stored, expected] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 4}, {4294967295u, 4294967295u}}) {
    auto doc = document(id);
    doc.revision = stored;
    store_document(id, doc);
    auto d = draft(id);
    d.revision = 1;  // the draft's own revision plays no part
    const auto saved = ts::save_local_theme(app(), d, png(4, 4));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->revision, expected);
    EXPECT_EQ(document(id).revision, expected);
  }
}

// Saving a JPEG over a PNG theme leaves only background.jpg, the library keeps just the theme and
// its lock file, and the listing then sees revision 2.
TEST_F(LocalSave, NewImageTypeReplacesTheOldArtwork) {
  const std::string id = "local-0123456789ab";
  ASSERT_TRUE(ts::save_local_theme(app(), draft(id), png(4, 4)));
  const auto saved = ts::save_local_theme(app(), draft(id), jpeg(8, 8));
  ASSERT_TRUE(saved);
  EXPECT_EQ(names(theme(id)),
            (std::vector<std::string>{"background.jpg", "manifest.json", "theme.json"}));
  EXPECT_EQ(names(app() / "themes"), (std::vector<std::string>{"." + id + ".lock", id}));
  const auto listed = ts::list_installed_themes(app());
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].source, "local");
  EXPECT_EQ((*listed)[0].revision, 2u);
  EXPECT_EQ((*listed)[0].name, "Evening Tide");
}

// Each refusal must fail with its code and leave the library's entries as they were; the stored
// theme.json is restored after each case so one case's planted document cannot reach the next.
TEST_F(LocalSave, RefusalsChangeNothing) {
  const std::string local_id = "local-0123456789ab";
  ASSERT_TRUE(ts::save_local_theme(app(), draft(local_id), png(4, 4)));
  const auto web_art = png(4, 4);
  // A web theme whose id has the local prefix, so something other than the id's form must refuse
  // its edit.
  auto web = web_manifest("local-fedcba987654", "Web", web_art);
  ASSERT_TRUE(ts::install_verified_theme(app(), web, web_art));

  auto other_id = document(local_id);
  other_id.id = "local-000000000000";
  auto other_source = document(local_id);
  other_source.source = "web";
  auto renamed = document(local_id);
  renamed.name = "Renamed";

  // A null message means only the code is checked for that case.
  const struct {
    const char* label;
    std::optional<std::string> id;
    std::optional<LocalThemeDocument> stored;
    store_fixture::Bytes image;
    const char* code;
    const char* message;
  } cases[] = {
      {"web theme", "local-fedcba987654", std::nullopt, png(4, 4), "LOCAL_THEME_EDIT_FORBIDDEN",
       "Only locally created themes can be edited."},
      {"id without the local prefix",
       "aurora",
       std::nullopt,
       {},
       "LOCAL_THEME_ID_REQUIRED",
       nullptr},
      {"not an image", local_id, std::nullopt, {'x', 'y'}, "INVALID_IMAGE_DATA", nullptr},
      {"stored id differs", local_id, other_id, png(4, 4), "LOCAL_THEME_ID_MISMATCH",
       "Stored local theme does not match its directory."},
      {"stored source differs", local_id, other_source, png(4, 4), "LOCAL_THEME_ID_MISMATCH",
       "Stored local theme does not match its directory."},
  };
  const std::string original = read(theme(local_id) / "theme.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.stored) store_document(local_id, *c.stored);
    // The library's entries before the save, to show the refusal created or removed nothing.
    const auto before = names(app() / "themes");
    const auto saved = ts::save_local_theme(app(), draft(c.id), c.image);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, c.code) << saved.error().message;
    if (c.message != nullptr) {
      EXPECT_EQ(saved.error().message, c.message);
    }
    EXPECT_EQ(names(app() / "themes"), before);
    // Puts back the document as first saved, ready for the next case.
    write(theme(local_id) / "theme.json", original);
  }

  // A stored name that no longer matches its manifest is saved over without complaint.
  store_document(local_id, renamed);
  EXPECT_TRUE(ts::save_local_theme(app(), draft(local_id), png(4, 4)));
}

}  // namespace
