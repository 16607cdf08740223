/*
 * Checks the rule checks of domain::manifest one by one: theme IDs, text fields, image dimensions,
 * the lowercase text forms of enums, and ThemeManifest::validate as a whole. Every result is
 * reduced to an Outcome holding code and message, both empty on success, so each row pins the
 * exact code and the exact message text. The validate table copies the fixture for each row,
 * applies one change, and expects the first failing check; rows that break two members at once fix
 * which check runs first.
 */
#include "domain/manifest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "domain/manifest_fixture.h"

namespace {

using namespace domain::manifest;

struct Outcome {
  std::string code;
  std::string message;
};

// Works for any result that tests true on success and otherwise exposes error().code and
// error().message.
template <class R>
Outcome outcome(const R& result) {
  if (result) return {"", ""};
  return {result.error().code, result.error().message};
}

// Both fields are compared, so a passing result must carry empty code and message.
const Outcome kPass{"", ""};
const Outcome kBadId{"INVALID_THEME_ID",
                     "Theme ID must be 1-64 lowercase ASCII letters, digits, or single hyphens."};

// An ID is 1 to 64 characters of lowercase ASCII letters, digits and hyphens, with no hyphen at
// either end and no two in a row; the last row is a two-byte UTF-8 letter, refused as non-ASCII.
// Every failure has the same code and message.
TEST(ValidateThemeId, Rule) {
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {"a-b", true},
      {"local-a1b2c3d4e5f6", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"-a", false},
      {"a-", false},
      {"a--b", false},
      {"A", false},
      {"a_b", false},
      {"a.b", false},
      {"a/b", false},
      {"a b", false},
      {"caf\xC3\xA9", false},
  };
  for (const auto& [id, passes] : cases) {
    SCOPED_TRACE(id);
    const Outcome got = outcome(validate_theme_id(id));
    EXPECT_EQ(got.code, passes ? kPass.code : kBadId.code);
    EXPECT_EQ(got.message, passes ? kPass.message : kBadId.message);
  }
}

std::string repeat(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Length is counted in characters, not bytes, from 1 to 80; leading or trailing Unicode white
// space is refused while inner spaces pass; control characters are refused anywhere; and the bytes
// must be valid UTF-8, so overlong and surrogate encodings fail.
TEST(ValidateText, Rule) {
  const std::pair<std::string, bool> cases[] = {
      {"Aurora", true},
      {repeat("\xE4\xB8\xBB", 80), true},  // 80 characters, 240 bytes
      {repeat("a", 81), false},
      {repeat("\xE4\xB8\xBB", 81), false},
      {"", false},
      {" ", false},
      {" a", false},
      {"a ", false},
      {"a\xC2\xA0", false},  // no-break space at the end
      {"\xE3\x80\x80"
       "a",
       false},  // ideographic space at the start
      {"a\xC2\xA0"
       "b",
       true},  // no-break space inside
      {"a b", true},
      {"a\tb", false},
      {"a\nb", false},
      {"a\xC2\x85"
       "b",
       false},  // U+0085 inside
      {"a\x7F", false},
      {"a\xC2\x9F"
       "b",
       false},
      {"\xE2\x80\x8B"
       "a",
       true},                   // zero-width space is not White_Space
      {"a\xFF", false},         // not UTF-8
      {"\xC0\x80", false},      // overlong
      {"\xED\xA0\x80", false},  // surrogate
  };
  for (const auto& [text, passes] : cases) {
    SCOPED_TRACE(text);
    // The field path passed here is copied into the failure message, as the validate table shows
    // for name and license.name.
    const Outcome got = outcome(validate_text("author.name", text));
    if (passes) {
      EXPECT_EQ(got.code, "");
    } else {
      EXPECT_EQ(got.code, "INVALID_TEXT_FIELD");
      EXPECT_EQ(got.message, "Invalid text value for author.name.");
    }
  }
}

// Each side must be 1 to 16384 and the area at most 50,000,000 pixels: 7071² = 49,999,041 passes,
// 7072² = 50,013,184 fails, 10000×5000 is exactly the limit and 10000×5001 is over. The last row
// is the largest u32 on both sides, whose product does not fit in 32 bits.
TEST(ValidateDimensions, Rule) {
  const std::tuple<std::uint32_t, std::uint32_t, bool> cases[] = {
      {7071, 7071, true},  {7072, 7072, false},  {0, 1, false},
      {16385, 1, false},   {16384, 1, true},     {1, 16384, true},
      {10000, 5000, true}, {10000, 5001, false}, {0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const auto& [w, h, passes] : cases) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Outcome got = outcome(validate_dimensions(w, h));
    EXPECT_EQ(got.code, passes ? "" : "IMAGE_DIMENSIONS_OUT_OF_RANGE");
  }
}

TEST(TextForms, AreTheLowercaseWords) {
  EXPECT_EQ(to_text(Appearance::Light), "light");
  EXPECT_EQ(to_text(Appearance::Dark), "dark");
  EXPECT_EQ(to_text(Appearance::Auto), "auto");
  EXPECT_EQ(to_text(SafeArea::Left), "left");
  EXPECT_EQ(to_text(SafeArea::Right), "right");
  EXPECT_EQ(to_text(SafeArea::Center), "center");
  EXPECT_EQ(to_text(SafeArea::None), "none");
}

// change edits a fresh copy of the fixture; lambdas that use the comma operator make two changes
// in one expression.
struct Case {
  const char* what;
  std::function<void(ThemeManifest&)> change;
  Outcome expected;
};

// The smallest float above 1, so the focus check is inclusive at exactly 1 and fails at the very
// next value.
const float kAboveOne = std::nextafter(1.0f, 2.0f);
// NaN compares false with every bound, so the checks must still reject it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows pin the order of checks: a bad id is reported before a bad name, and a non-HTTPS URL
// before a bad MIME type.
TEST(ThemeManifestValidate, EachCheckWithItsCodeAndMessage) {
  const Outcome focus{"INVALID_ART_FOCUS", "Artwork focus coordinates must be between 0 and 1."};
  const Outcome portrait{"INVALID_PORTRAIT_FOCUS",
                         "Portrait focus coordinates must both be between 0 and 1."};
  const Outcome size{"IMAGE_SIZE_OUT_OF_RANGE", "Artwork must be between 1 byte and 16 MiB."};
  const Outcome dims{"IMAGE_DIMENSIONS_OUT_OF_RANGE",
                     "Artwork dimensions exceed the 16384 pixel side or 50 megapixel limit."};
  const Outcome sha{"INVALID_SHA256",
                    "Artwork SHA-256 must be 64 lowercase hexadecimal characters."};
  const Outcome revision{"INVALID_ENGINE_REVISION",
                         "Engine revision must be a 7 to 40 character hexadecimal Git revision."};
  const Outcome https{"HTTPS_REQUIRED", "Theme URLs must use HTTPS."};
  // Only schema 1 passes; optional author and license URLs are checked only when present; MIME
  // types are case-sensitive, and image/png, image/jpeg and image/webp pass; bytes run from 1 to
  // 16777216; -0 passes the focus check; portrait focus needs both coordinates or neither; the
  // desktop version must be a full semantic version, and its message is the parser's own text; the
  // engine revision accepts either letter case.
  const Case cases[] = {
      {"valid", [](auto&) {}, kPass},
      {"schema 2",
       [](auto& m) { m.schemaVersion = 2; },
       {"UNSUPPORTED_SCHEMA_VERSION", "Unsupported theme schema version: 2"}},
      {"schema 0",
       [](auto& m) { m.schemaVersion = 0; },
       {"UNSUPPORTED_SCHEMA_VERSION", "Unsupported theme schema version: 0"}},
      {"id", [](auto& m) { m.id = "Aurora"; }, kBadId},
      {"id and name both bad", [](auto& m) { m.id = "a--b", m.name = ""; }, kBadId},
      {"name",
       [](auto& m) { m.name = " x"; },
       {"INVALID_TEXT_FIELD", "Invalid text value for name."}},
      {"author name",
       [](auto& m) { m.author.name = ""; },
       {"INVALID_TEXT_FIELD", "Invalid text value for author.name."}},
      {"license name",
       [](auto& m) { m.license.name = "a\tb"; },
       {"INVALID_TEXT_FIELD", "Invalid text value for license.name."}},
      {"redistribution",
       [](auto& m) { m.license.redistributionAllowed = false; },
       {"REDISTRIBUTION_NOT_ALLOWED", "The theme license does not allow redistribution."}},
      {"artwork url", [](auto& m) { m.artwork.url = "http://cdn.themes.example/a.png"; }, https},
      {"author url present but not https", [](auto& m) { m.author.url = "ftp://x.example/"; },
       https},
      {"author url absent", [](auto& m) { m.author.url.reset(); }, kPass},
      {"license url", [](auto& m) { m.license.url = "http://x.example/"; }, https},
      {"url wins over mime",
       [](auto& m) { m.artwork.url = "http://x.example/a", m.artwork.mime = "image/gif"; }, https},
      {"mime image/jpg",
       [](auto& m) { m.artwork.mime = "image/jpg"; },
       {"UNSUPPORTED_IMAGE_TYPE", "Unsupported artwork MIME type: image/jpg"}},
      {"mime IMAGE/PNG",
       [](auto& m) { m.artwork.mime = "IMAGE/PNG"; },
       {"UNSUPPORTED_IMAGE_TYPE", "Unsupported artwork MIME type: IMAGE/PNG"}},
      {"mime jpeg", [](auto& m) { m.artwork.mime = "image/jpeg"; }, kPass},
      {"mime webp", [](auto& m) { m.artwork.mime = "image/webp"; }, kPass},
      {"bytes 16 MiB", [](auto& m) { m.artwork.bytes = 16777216; }, kPass},
      {"bytes 16 MiB + 1", [](auto& m) { m.artwork.bytes = 16777217; }, size},
      {"bytes 0", [](auto& m) { m.artwork.bytes = 0; }, size},
      {"7072 squared", [](auto& m) { m.artwork.width = m.artwork.height = 7072; }, dims},
      {"width 0", [](auto& m) { m.artwork.width = 0; }, dims},
      {"sha uppercase", [](auto& m) { m.artwork.sha256[0] = 'F'; }, sha},
      {"sha 63", [](auto& m) { m.artwork.sha256.pop_back(); }, sha},
      {"sha non-hex", [](auto& m) { m.artwork.sha256[5] = 'g'; }, sha},
      {"focus 1 and 0", [](auto& m) { m.art.focusX = 1, m.art.focusY = 0; }, kPass},
      {"focus -0", [](auto& m) { m.art.focusX = -0.0f; }, kPass},
      {"focus above 1", [](auto& m) { m.art.focusY = kAboveOne; }, focus},
      {"focus negative", [](auto& m) { m.art.focusX = -0.001f; }, focus},
      {"focus NaN", [](auto& m) { m.art.focusX = kNaN; }, focus},
      {"focus infinite", [](auto& m) { m.art.focusX = INFINITY; }, focus},
      {"portrait absent",
       [](auto& m) { m.art.portraitFocusX.reset(), m.art.portraitFocusY.reset(); }, kPass},
      {"portrait x only", [](auto& m) { m.art.portraitFocusY.reset(); }, portrait},
      {"portrait y only", [](auto& m) { m.art.portraitFocusX.reset(); }, portrait},
      {"portrait y 1.5", [](auto& m) { m.art.portraitFocusY = 1.5f; }, portrait},
      {"portrait NaN", [](auto& m) { m.art.portraitFocusX = kNaN; }, portrait},
      {"no platform",
       [](auto& m) { m.compatibility.platforms.clear(); },
       {"MISSING_PLATFORM", "At least one supported platform is required."}},
      {"windows only", [](auto& m) { m.compatibility.platforms = {Platform::Windows}; }, kPass},
      {"duplicate platforms",
       [](auto& m) {
         // Repeated platforms pass: only an empty list is refused.
         m.compatibility.platforms = {Platform::Macos, Platform::Macos};
       },
       kPass},
      {"version with pre-release and build",
       [](auto& m) { m.compatibility.minDesktopVersion = "1.0.0-beta.1+build.5"; }, kPass},
      {"version 1.0",
       [](auto& m) { m.compatibility.minDesktopVersion = "1.0"; },
       {"INVALID_DESKTOP_VERSION", "unexpected end of input while parsing minor version number"}},
      {"version v1.0.0",
       [](auto& m) { m.compatibility.minDesktopVersion = "v1.0.0"; },
       {"INVALID_DESKTOP_VERSION", "unexpected character 'v' while parsing major version number"}},
      {"version 01.0.0",
       [](auto& m) { m.compatibility.minDesktopVersion = "01.0.0"; },
       {"INVALID_DESKTOP_VERSION", "invalid leading zero in major version number"}},
      {"version then space",
       [](auto& m) { m.compatibility.minDesktopVersion = "0.2.4 "; },
       {"INVALID_DESKTOP_VERSION", "unexpected character ' ' after patch version number"}},
      {"revision uppercase", [](auto& m) { m.compatibility.engineRevision = "ABCDEF0"; }, kPass},
      {"revision 40", [](auto& m) { m.compatibility.engineRevision = std::string(40, 'f'); },
       kPass},
      {"revision 6", [](auto& m) { m.compatibility.engineRevision = "abcdef"; }, revision},
      {"revision 41", [](auto& m) { m.compatibility.engineRevision = std::string(41, 'a'); },
       revision},
      {"revision non-hex", [](auto& m) { m.compatibility.engineRevision = "abcdefg"; }, revision},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps one row's change from reaching the next.
    ThemeManifest m = manifest_fixture::valid();
    c.change(m);
    const Outcome got = outcome(m.validate());
    EXPECT_EQ(got.code, c.expected.code);
    EXPECT_EQ(got.message, c.expected.message);
  }
}

}  // namespace
