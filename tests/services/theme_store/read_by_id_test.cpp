/*
 * Tests the two by-id readers of the theme store, the artwork read and the read for edit, against
 * a web theme "aurora" that SetUp installs into a fresh temporary app directory. expect_both_fail
 * runs both readers on one id and holds them to the same error code and, when given, the same
 * message. The tests cover a good read and its compact JSON, a saved local draft read back, ids
 * that break the id rule, a missing theme, tampered theme contents, and a library directory
 * replaced by a symlink.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

class ReadById : public ::testing::Test {
 protected:
  void SetUp() override {
    // png(32, 16) appends 64 fill bytes of value 1, and the tests compare reads against exactly
    // these bytes.
    artwork_ = png(32, 16);
    const auto installed =
        ts::install_verified_theme(app(), web_manifest("aurora", "Aurora", artwork_), artwork_);
    // A fatal failure here stops the test before its body runs, so no test reads from a half-built
    // library.
    ASSERT_TRUE(installed) << installed.error().message;
  }
  fs::path app() const { return temp_.path(); }
  fs::path theme() const { return temp_.path() / "themes" / "aurora"; }

  // An empty message checks only the error code. Both reads are made before any check, so every
  // case exercises both paths.
  void expect_both_fail(std::string_view id, const char* code, const std::string& message = "") {
    const auto artwork = ts::read_installed_theme_artwork(app(), id);
    const auto edit = ts::read_installed_theme_for_edit(app(), id);
    // Pointers to the two errors let one set of expectations cover both readers.
    for (const auto* failure : {&artwork.error(), &edit.error()}) {
      EXPECT_EQ(failure->code, code) << failure->message;
      if (!message.empty()) {
        EXPECT_EQ(failure->message, message);
      }
    }
  }

  Bytes artwork_;

 private:
  test_support::TempDir temp_;
};

TEST_F(ReadById, ArtworkAndItsJson) {
  const auto read = ts::read_installed_theme_artwork(app(), "aurora");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->mime, "image/png");
  EXPECT_EQ(read->bytes, artwork_);
  const std::string text = json::to_compact(*read);
  // The JSON starts with the mime and then gives the artwork as decimal numbers. The tail
  // ",1,1,1]}" comes from the fill bytes of value 1 that png() appends.
  EXPECT_TRUE(text.starts_with(R"({"mime":"image/png","bytes":[137,80,78,71,)")) << text;
  EXPECT_TRUE(text.ends_with(",1,1,1]}")) << text;
}

TEST_F(ReadById, WebThemeForEdit) {
  const auto edit = ts::read_installed_theme_for_edit(app(), "aurora");
  ASSERT_TRUE(edit) << edit.error().message;
  EXPECT_EQ(edit->summary.source, "web");
  EXPECT_FALSE(edit->localDraft);
  // "right" and the focus values 0.25 and 0.75 in the head below come from the art block that
  // web_manifest sets.
  EXPECT_EQ(edit->safeArea, "right");
  EXPECT_EQ(edit->bytes, artwork_);
  const std::string text = json::to_compact(*edit);
  // Only a prefix is compared. localDraft and both portrait focus fields are null because
  // web_manifest leaves them unset.
  const std::string head = R"({"summary":)" + json::to_compact(edit->summary) +
                           R"(,"localDraft":null,"focusX":0.25,"focusY":0.75,)"
                           R"("portraitFocusX":null,"portraitFocusY":null,"safeArea":"right",)"
                           R"("mime":"image/png","bytes":[137,)";
  EXPECT_EQ(text.substr(0, head.size()), head);
}

TEST_F(ReadById, LocalThemeForEdit) {
  auto d = draft("local-0123456789ab");
  ASSERT_TRUE(ts::save_local_theme(app(), d, png(8, 8)));
  const auto edit = ts::read_installed_theme_for_edit(app(), "local-0123456789ab");
  ASSERT_TRUE(edit) << edit.error().message;
  ASSERT_TRUE(edit->localDraft);
  // The first save of a new local id is reported back as revision 1, so the expected draft carries
  // that revision.
  d.revision = 1;
  EXPECT_EQ(*edit->localDraft, d);
  EXPECT_EQ(edit->summary.source, "local");
  // 0.5 and "center" come from draft(), which shows that the edit view takes them from the local
  // draft.
  EXPECT_EQ(edit->portraitFocusX, 0.5f);
  EXPECT_EQ(edit->safeArea, "center");
  EXPECT_NE(
      json::to_compact(*edit).find(R"("localDraft":{"id":"local-0123456789ab","revision":1,)"),
      std::string::npos);
}

TEST_F(ReadById, IdsThatBreakTheRuleTouchNoFile) {
  const std::string message =
      "Theme ID must be 1-64 lowercase ASCII letters, digits, or single hyphens.";
  for (const std::string& id :
       {std::string("../aurora"), std::string("a/b"), std::string(".."), std::string("Aurora"),
        std::string("aurora\0x", 8), std::string("")}) {
    SCOPED_TRACE(id);
    // Every one of these ids gets the same code and the same rule message.
    expect_both_fail(id, "INVALID_THEME_ID", message);
  }
}

TEST_F(ReadById, MissingThemeFailsAtItsGuard) {
  // "borealis" was never installed, so only the code is checked.
  expect_both_fail("borealis", "READ_THEME_PATH_FAILED");
}

TEST_F(ReadById, HostileContents) {
  const std::string too_short = "Installed theme artwork is missing, empty, or too large.";
  // Each case names itself, spoils the installed theme using the theme and outside directories,
  // and expects a code. An empty message means only the code is checked.
  const struct {
    const char* label;
    std::function<void(const fs::path& theme, const fs::path& outside)> spoil;
    const char* code;
    std::string message;
  } cases[] = {
      {"empty artwork", [](const fs::path& t, const fs::path&) { write(t / "background.png", ""); },
       "INVALID_THEME_ARTWORK_SIZE", too_short},
      {"directory in place of the artwork",
       [](const fs::path& t, const fs::path&) {
         // A directory with the artwork's name must fail with the same size error as an empty
         // file.
         fs::remove(t / "background.png");
         fs::create_directory(t / "background.png");
       },
       "INVALID_THEME_ARTWORK_SIZE", too_short},
      {"artwork of the same length but other bytes",
       [](const fs::path& t, const fs::path&) {
         auto bytes = read(t / "background.png");
         // The last byte is a fill byte of value 1. Setting it to 2 keeps the length, so only the
         // hash check can catch it.
         bytes.back() = '\x02';
         write(t / "background.png", bytes);
       },
       "IMAGE_HASH_MISMATCH", ""},
      {"artwork that is a link out of the library",
       [](const fs::path& t, const fs::path& outside) {
         // The artwork is copied outside before the link is made, so the link points at valid
         // bytes and only the link itself is refused.
         fs::copy_file(t / "background.png", outside / "art.png");
         fs::remove(t / "background.png");
         fs::create_symlink(outside / "art.png", t / "background.png");
       },
       "THEME_SYMLINK_FORBIDDEN", ""},
      {"manifest that is a link",
       [](const fs::path& t, const fs::path& outside) {
         fs::copy_file(t / "manifest.json", outside / "manifest.json");
         fs::remove(t / "manifest.json");
         fs::create_symlink(outside / "manifest.json", t / "manifest.json");
       },
       "THEME_SYMLINK_FORBIDDEN", ""},
      {"theme directory that is a link",
       [](const fs::path& t, const fs::path& outside) {
         // The whole theme directory moves outside and is linked back in under its old name.
         fs::rename(t, outside / "aurora");
         fs::create_directory_symlink(outside / "aurora", t);
       },
       "THEME_SYMLINK_FORBIDDEN", ""},
      {"manifest that names another id",
       [](const fs::path& t, const fs::path&) {
         auto text = read(t / "manifest.json");
         // 14 is the length of "id": "aurora" with the installed manifest's spacing, so the
         // replace swaps exactly that pair.
         text.replace(text.find("\"id\": \"aurora\""), 14, "\"id\": \"borealis\"");
         write(t / "manifest.json", text);
       },
       "THEME_ID_MISMATCH", "Stored theme ID does not match its directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory per case keeps spoils from carrying over and leaves the fixture's own
    // install untouched.
    test_support::TempDir temp;
    const auto art = png(32, 16);
    ASSERT_TRUE(ts::install_verified_theme(temp.path() / "app",
                                           web_manifest("aurora", "Aurora", art), art));
    fs::create_directory(temp.path() / "outside");
    c.spoil(temp.path() / "app" / "themes" / "aurora", temp.path() / "outside");
    // The snapshot is taken after the spoil, so the check at the end catches only files that a
    // reader creates or removes outside the library.
    const auto outside_before = names(temp.path() / "outside");
    for (const bool for_edit : {false, true}) {
      const auto failure =
          for_edit ? ts::read_installed_theme_for_edit(temp.path() / "app", "aurora").error()
                   : ts::read_installed_theme_artwork(temp.path() / "app", "aurora").error();
      EXPECT_EQ(failure.code, c.code) << failure.message;
      if (!c.message.empty()) {
        EXPECT_EQ(failure.message, c.message);
      }
    }
    EXPECT_EQ(names(temp.path() / "outside"), outside_before);
  }
}

TEST_F(ReadById, LibraryThatIsASymlinkIsRefused) {
  // After the rename, the real themes sit behind a directory symlink. The refusal message names
  // that symlinked path.
  fs::rename(app() / "themes", app() / "real");
  fs::create_directory_symlink(app() / "real", app() / "themes");
  expect_both_fail("aurora", "THEME_SYMLINK_FORBIDDEN",
                   "Managed theme path cannot be a symlink: " + (app() / "themes").string());
}

}  // namespace
