/*
 * Checks the local theme rules: draft validation with its codes and messages, next_revision,
 * conversion between a draft and its stored document, and mapping of local enums onto manifest
 * enums. Each validation case edits one or two members of the fixture draft. Where two members are
 * bad, the expected outcome shows which check runs first: name before focus, focus before colours,
 * and surface before border.
 */
#include "domain/local_theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "domain/local_theme_fixture.h"

namespace {

using namespace domain::local_theme;

// Both fields are empty for a draft that passes, so a successful result compares equal to `pass`.
struct Outcome {
  std::string code;
  std::string message;
};

// Concatenates `unit` n times. With a three-byte UTF-8 character it shows that text limits count
// characters: 40 of them (120 bytes) pass as a name, while 41 fail.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Id cases: "local-" alone, a doubled hyphen, uppercase and a trailing hyphen break the id format.
// Well-formed ids without the "local-" prefix, such as "aurora" or "locala", instead get
// LOCAL_THEME_ID_REQUIRED, so format is checked before the prefix. Text must not be empty or start
// or end with whitespace, counting no-break space. Text must not hold control characters such as
// tab or U+0085. Focus is inclusive of 0 and 1, and -0 passes, but the next float above 1 and NaN
// fail. Colours are '#' plus six ASCII hex digits in either case.
TEST(LocalThemeDraftValidate, EachCheckWithItsCodeAndMessage) {
  const Outcome pass{"", ""};
  const Outcome bad_id{"INVALID_THEME_ID",
                       "Theme ID must be 1-64 lowercase ASCII letters, digits, or single hyphens."};
  const Outcome not_local{"LOCAL_THEME_ID_REQUIRED", "Only locally created themes can be edited."};
  const auto text = [](const char* label) {
    return Outcome{"INVALID_LOCAL_THEME_TEXT",
                   std::string("Invalid local theme text field: ") + label + "."};
  };
  const Outcome focus{"INVALID_ART_FOCUS", "Artwork focus coordinates must be between 0 and 1."};
  const Outcome portrait{"INVALID_PORTRAIT_FOCUS",
                         "Portrait focus coordinates must both be between 0 and 1."};
  const auto color = [](const char* label) {
    return Outcome{"INVALID_THEME_COLOR", std::string("Invalid six-digit color: ") + label + "."};
  };
  struct Case {
    const char* what;
    std::function<void(LocalThemeDraft&)> change;
    Outcome expected;
  };
  const Case cases[] = {
      {"valid", [](auto&) {}, pass},
      {"no id", [](auto& d) { d.id.reset(); }, pass},
      {"local- alone", [](auto& d) { d.id = "local-"; }, bad_id},
      {"local--a", [](auto& d) { d.id = "local--a"; }, bad_id},
      {"Local-a", [](auto& d) { d.id = "Local-a"; }, bad_id},
      {"local-a-", [](auto& d) { d.id = "local-a-"; }, bad_id},
      {"aurora", [](auto& d) { d.id = "aurora"; }, not_local},
      {"locala", [](auto& d) { d.id = "locala"; }, not_local},
      {"name of 40 non-ASCII", [](auto& d) { d.name = repeat("\xE5\xA4\x9C", 40); }, pass},
      {"name of 41", [](auto& d) { d.name = repeat("\xE5\xA4\x9C", 41); }, text("name")},
      {"headline of 37", [](auto& d) { d.headline = repeat("h", 37); }, text("headline")},
      {"eyebrow of 60", [](auto& d) { d.eyebrow = repeat("e", 60); }, pass},
      {"eyebrow empty", [](auto& d) { d.eyebrow = ""; }, text("eyebrow")},
      {"description of 61", [](auto& d) { d.description = repeat("d", 61); }, text("description")},
      {"name leading space", [](auto& d) { d.name = " Tide"; }, text("name")},
      {"name trailing no-break space", [](auto& d) { d.name = "Tide\xC2\xA0"; }, text("name")},
      {"name inner space", [](auto& d) { d.name = "Evening Tide"; }, pass},
      {"description with tab", [](auto& d) { d.description = "a\tb"; }, text("description")},
      {"description with U+0085",
       [](auto& d) {
         d.description =
             "a\xC2\x85"
             "b";
       },
       text("description")},
      {"name and focus bad", [](auto& d) { d.name = "", d.focusX = 2; }, text("name")},
      {"focus and accent bad", [](auto& d) { d.focusX = 2, d.palette.accent = "red"; }, focus},
      {"focus 1", [](auto& d) { d.focusX = 1; }, pass},
      {"focus -0", [](auto& d) { d.focusY = -0.0f; }, pass},
      {"focus above 1", [](auto& d) { d.focusX = std::nextafter(1.0f, 2.0f); }, focus},
      {"focus NaN", [](auto& d) { d.focusY = NAN; }, focus},
      {"portrait x alone", [](auto& d) { d.portraitFocusY.reset(); }, portrait},
      {"portrait y 1.5", [](auto& d) { d.portraitFocusY = 1.5f; }, portrait},
      {"no portrait", [](auto& d) { d.portraitFocusX.reset(), d.portraitFocusY.reset(); }, pass},
      {"#ABCDEF", [](auto& d) { d.palette.accent = "#ABCDEF"; }, pass},
      {"#abcde", [](auto& d) { d.palette.accent = "#abcde"; }, color("accent")},
      {"#abcdefa", [](auto& d) { d.palette.text = "#abcdefa"; }, color("text")},
      {"abcdef0", [](auto& d) { d.palette.textMuted = "abcdef0"; }, color("textMuted")},
      {"#abcdeg", [](auto& d) { d.palette.surfaceMuted = "#abcdeg"; }, color("surfaceMuted")},
      {"leading space", [](auto& d) { d.palette.border = " #abcdef"; }, color("border")},
      {"#abc", [](auto& d) { d.palette.accent = "#abc"; }, color("accent")},
      {"alpha", [](auto& d) { d.palette.accent = "#7f78dd80"; }, color("accent")},
      {"non-ASCII digits", [](auto& d) { d.palette.accent = "#\xEF\xBC\x91\xEF\xBC\x92"; },
       color("accent")},
      {"surface before border", [](auto& d) { d.palette.surface = "x", d.palette.border = "y"; },
       color("surface")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture per case, so one case's edit never leaks into the next.
    LocalThemeDraft d = local_theme_fixture::valid();
    c.change(d);
    const auto result = d.validate();
    // A passing result maps to an empty Outcome, which is the same as `pass`.
    const Outcome got = result ? Outcome{} : Outcome{result.error().code, result.error().message};
    EXPECT_EQ(got.code, c.expected.code);
    EXPECT_EQ(got.message, c.expected.message);
  }
}

// An absent revision or 0 gives 1, and any other n gives n+1. At the unsigned 32-bit maximum
// 4294967295 the revision stays put instead of wrapping to 0.
TEST(LocalTheme, NextRevision) {
  EXPECT_EQ(next_revision(std::nullopt), 1u);
  EXPECT_EQ(next_revision(2), 3u);
  EXPECT_EQ(next_revision(0), 1u);
  EXPECT_EQ(next_revision(4294967294u), 4294967295u);
  EXPECT_EQ(next_revision(4294967295u), 4294967295u);
}

// The id and revision come from the arguments, not the draft: the draft has revision 2, the
// document 7. The name fills both name and copy.themeLabel.
TEST(LocalTheme, DocumentFromDraftAndBack) {
  const LocalThemeDraft draft = local_theme_fixture::valid();
  const LocalArtwork artwork{"background.png", "image/png", 1234, 20, 10, std::string(64, 'a')};
  const LocalThemeDocument doc = document_from_draft(draft, "local-0123456789ab", 7, artwork);
  EXPECT_EQ(doc.schemaVersion, 1u);
  EXPECT_EQ(doc.id, "local-0123456789ab");
  EXPECT_EQ(doc.revision, 7u);
  EXPECT_EQ(doc.source, "local");
  EXPECT_EQ(doc.name, draft.name);
  EXPECT_EQ(doc.copy.themeLabel, draft.name);
  EXPECT_EQ(doc.copy.eyebrow, draft.eyebrow);
  EXPECT_EQ(doc.copy.headline, draft.headline);
  EXPECT_EQ(doc.copy.description, draft.description);
  EXPECT_EQ(doc.art, (LocalArt{0.4f, 0.6f, 0.5f, 0.3f, LocalSafeArea::Center}));
  EXPECT_EQ(doc.artwork, artwork);
  EXPECT_EQ(doc.palette, draft.palette);
  EXPECT_EQ(doc.palette.text, "#F4F5F8") << "colours keep their case";

  // draft_from_document ignores themeLabel and the artwork. Changing them still yields the
  // original draft, now carrying the document's id and revision.
  LocalThemeDocument changed = doc;
  changed.copy.themeLabel = "something else";
  changed.artwork.bytes = 1;
  LocalThemeDraft expected = draft;
  expected.id = "local-0123456789ab";
  expected.revision = 7;
  EXPECT_EQ(draft_from_document(changed), expected);
}

// Each local value maps to the manifest value of the same name.
TEST(LocalTheme, MapsIntoManifestWords) {
  using domain::manifest::Appearance;
  using domain::manifest::SafeArea;
  EXPECT_EQ(to_manifest(LocalSafeArea::Left), SafeArea::Left);
  EXPECT_EQ(to_manifest(LocalSafeArea::Center), SafeArea::Center);
  EXPECT_EQ(to_manifest(LocalSafeArea::Right), SafeArea::Right);
  EXPECT_EQ(to_manifest(LocalAppearance::Light), Appearance::Light);
  EXPECT_EQ(to_manifest(LocalAppearance::Dark), Appearance::Dark);
}

}  // namespace
