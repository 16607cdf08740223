/*
 * Tests list_installed_themes, which reads each theme directory under an app's "themes" library
 * into summaries. The Listing fixture gives each test a fresh temporary app directory, with
 * helpers that install a web theme, save a local one and list. The tests pin down the order of the
 * rows, which entries are passed over, the fields and JSON of web and local rows, and the rule
 * that one theme that cannot be read fails the whole listing with that theme's error code.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

// The temporary directory serves as the app data root; the library is its "themes" subdirectory,
// which the first install or save creates.
class Listing : public ::testing::Test {
 protected:
  fs::path app() const { return temp_.path(); }
  fs::path library() const { return temp_.path() / "themes"; }

  void install(const std::string& id, const std::string& name) {
    const auto artwork = png(16, 16);
    const auto result = ts::install_verified_theme(app(), web_manifest(id, name, artwork), artwork);
    ASSERT_TRUE(result) << result.error().message;
  }

  // Gives the saved theme's id, or an empty string after recording a failure, so the test can go
  // on with the id.
  std::string save(const std::string& id, const std::string& name) {
    const auto result = ts::save_local_theme(app(), draft(id, name), png(16, 16));
    EXPECT_TRUE(result) << result.error().message;
    return result ? result->id : "";
  }

  error::Result<std::vector<ts::InstalledThemeSummary>> list() const {
    return ts::list_installed_themes(app());
  }

  // Names in listing order; a failed listing records a test failure and gives an empty vector.
  std::vector<std::string> listed_names() const {
    std::vector<std::string> out;
    const auto themes = list();
    EXPECT_TRUE(themes) << themes.error().code << " " << themes.error().message;
    if (themes) {
      for (const auto& t : *themes) out.push_back(t.name);
    }
    return out;
  }

  // An empty message skips the message check, so a caller can check the code alone.
  void expect_failure(const char* code, const std::string& message = "") const {
    const auto themes = list();
    ASSERT_FALSE(themes);
    EXPECT_EQ(themes.error().code, code) << themes.error().message;
    if (!message.empty()) {
      EXPECT_EQ(themes.error().message, message);
    }
  }

 private:
  test_support::TempDir temp_;
};

// A library path that doesn't exist lists as no themes rather than as an error.
TEST_F(Listing, MissingLibraryIsAnEmptyList) {
  const auto themes = ts::list_installed_themes(app() / "no" / "such" / "dir");
  ASSERT_TRUE(themes);
  EXPECT_TRUE(themes->empty());
}

// Sorting goes by the names' raw bytes: capitals come before lowercase, and a name whose first
// character takes several bytes comes after all the ASCII ones.
TEST_F(Listing, OrdersNamesByUtf8BytesAndKeepsEqualNamesStable) {
  install("alpha", "alpha");
  install("zeta", "Zeta");
  install("aurora", "Aurora");
  install("aurora-night", "Aurora Night");
  install("umlaut", "Äther");
  EXPECT_EQ(listed_names(),
            (std::vector<std::string>{"Aurora", "Aurora Night", "Zeta", "alpha", "Äther"}));
}

// Only real, visible directories count: the symlink to a theme directory, the regular file, and
// the dot-prefixed directory holding broken JSON are all passed over without an error.
TEST_F(Listing, SkipsLinksFilesAndHiddenDirectories) {
  install("aurora", "Aurora");
  fs::create_directory_symlink(library() / "aurora", library() / "linked");
  write(library() / "stray.txt", "x");
  fs::create_directory(library() / ".aurora.backup-0123");
  write(library() / ".aurora.backup-0123" / "manifest.json", "not json");
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Aurora"});
}

TEST_F(Listing, WebAndLocalRowsAndTheirJson) {
  install("aurora", "Aurora");
  const std::string local_id = save("local-0123456789ab", "Tide");
  const auto themes = list();
  ASSERT_TRUE(themes);
  ASSERT_EQ(themes->size(), 2u);
  // Rows come in name order, so "Aurora" is first and "Tide" second.
  const auto& web = (*themes)[0];
  const auto& local = (*themes)[1];
  EXPECT_EQ(web.source, "web");
  EXPECT_EQ(web.revision, 1u);
  EXPECT_EQ(web.appearance, "dark");
  EXPECT_EQ(local.id, local_id);
  EXPECT_EQ(local.source, "local");
  EXPECT_EQ(local.appearance, "light");
  // The time is counted in milliseconds since the epoch; only a millisecond count of the present
  // time reaches a bound this large.
  EXPECT_GT(local.modifiedAt, 1'600'000'000'000u);

  // The JSON fields come in the order id, name, appearance, artworkSha256, source, revision,
  // modifiedAt, with revision and modifiedAt as numbers.
  const std::string expected =
      R"({"id":"aurora","name":"Aurora","appearance":"dark","artworkSha256":")" +
      web.artworkSha256 + R"(","source":"web","revision":1,"modifiedAt":)" +
      std::to_string(web.modifiedAt) + "}";
  EXPECT_EQ(json::to_compact(web), expected);
}

// The local document's revision is what the listing reports.
TEST_F(Listing, RevisionComesFromTheLocalDocument) {
  const std::string id = save("local-0123456789ab", "Tide");
  const auto file = library() / id / "theme.json";
  auto document = json::from_text<domain::local_theme::LocalThemeDocument>(read(file));
  ASSERT_TRUE(document);
  document->revision = 7;
  write(file, json::to_pretty(*document));
  const auto themes = list();
  ASSERT_TRUE(themes);
  EXPECT_EQ((*themes)[0].revision, 7u);
}

// A directory time before the epoch is reported as zero.
TEST_F(Listing, ModifiedBeforeTheEpochIsZero) {
  install("aurora", "Aurora");
  // The two timespecs set the access and modification times, both 1000 seconds before the epoch.
  const struct timespec times[2] = {{-1000, 0}, {-1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (library() / "aurora").c_str(), times, 0), 0);
  const auto themes = list();
  ASSERT_TRUE(themes);
  EXPECT_EQ((*themes)[0].modifiedAt, 0u);
}

// Each case saves a fresh local theme in its own temporary directory, spoils one of its files, and
// expects the whole listing to fail with that file's code.
TEST_F(Listing, OneFaultyThemeFailsTheWholeListing) {
  const struct {
    const char* label;
    std::function<void(const fs::path& theme)> spoil;
    const char* code;
    std::string message;
  } cases[] = {
      {"no manifest", [](const fs::path& t) { fs::remove(t / "manifest.json"); },
       "READ_THEME_FAILED", ""},
      {"manifest not JSON", [](const fs::path& t) { write(t / "manifest.json", "{"); },
       "INVALID_MANIFEST_JSON", ""},
      {"manifest breaks a rule",
       [](const fs::path& t) {
         auto text = read(t / "manifest.json");
         // 18 is the length of the text replaced, so schemaVersion 1 becomes 2 and nothing else
         // changes.
         text.replace(text.find("\"schemaVersion\": 1"), 18, "\"schemaVersion\": 2");
         write(t / "manifest.json", text);
       },
       "UNSUPPORTED_SCHEMA_VERSION", "Unsupported theme schema version: 2"},
      {"local document with another name",
       [](const fs::path& t) {
         auto text = read(t / "theme.json");
         // 14 is the length of the name text; the document's name now differs from its manifest's,
         // which the listing treats as a mismatch.
         text.replace(text.find("\"name\": \"Tide\""), 14, "\"name\": \"Tidy\"");
         write(t / "theme.json", text);
       },
       "LOCAL_THEME_ID_MISMATCH", "Stored local theme metadata does not match its manifest."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(ts::save_local_theme(temp.path(), draft("local-0123456789ab", "Tide"), png(4, 4)));
    c.spoil(temp.path() / "themes" / "local-0123456789ab");
    const auto themes = ts::list_installed_themes(temp.path());
    ASSERT_FALSE(themes);
    EXPECT_EQ(themes.error().code, c.code) << themes.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(themes.error().message, c.message);
    }
  }
}

TEST_F(Listing, DirectoryNameMustEqualTheManifestId) {
  install("aurora-night", "Aurora Night");
  // The directory's name no longer equals the manifest id, which differs only in letter case.
  fs::rename(library() / "aurora-night", library() / "Aurora-Night");
  expect_failure("THEME_ID_MISMATCH", "Stored theme ID does not match its directory.");
}

// A theme.json link that leads nowhere counts as no local document, so the theme lists as a web
// one.
TEST_F(Listing, DanglingLocalDocumentLinkCountsAsAbsent) {
  install("aurora", "Aurora");
  fs::create_symlink(app() / "nowhere", library() / "aurora" / "theme.json");
  const auto themes = list();
  ASSERT_TRUE(themes) << themes.error().message;
  EXPECT_EQ((*themes)[0].source, "web");
}

// The library itself being a symlink is refused, with the link's path in the message.
TEST_F(Listing, LibraryThatIsASymlinkIsRefused) {
  fs::create_directory(app() / "real");
  fs::create_directory_symlink(app() / "real", library());
  expect_failure("THEME_SYMLINK_FORBIDDEN",
                 "Managed theme path cannot be a symlink: " + library().string());
}

}  // namespace
