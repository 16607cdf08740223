/*
 * Checks the JSON form of local themes. Drafts are written compactly and read from an already
 * parsed nlohmann value, and documents are written indented and read from text. Both kinds of
 * reading reject unknown members. kDraft and kDocument are the expected texts of the fixture draft
 * and of the document built from it, so a change to the fixture or to member order must change
 * them too. Failures are matched by the start of their message. Document failures must also come
 * out of domain::json_failure as INVALID_MANIFEST_JSON and end in a line and column position.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <string>

#include "domain/json_failure.h"
#include "domain/local_theme.h"
#include "domain/local_theme_fixture.h"
#include "domain/local_theme_json.h"
#include "json/json.h"

namespace {

using namespace domain::local_theme;

// The exact compact text of local_theme_fixture::valid(), with members in declared order. Float
// members are expected in their shortest form, so 0.4f is written as 0.4.
const std::string kDraft =
    R"({"id":"local-a1b2c3d4e5f6","revision":2,"name":"Evening Tide","eyebrow":"Studio",)"
    R"("headline":"Quiet water","description":"A calm blue evening over the harbour.",)"
    R"("focusX":0.4,"focusY":0.6,"portraitFocusX":0.5,"portraitFocusY":0.3,"safeArea":"center",)"
    R"("palette":{"appearance":"dark","accent":"#7f78dd","surface":"#101218",)"
    R"("surfaceMuted":"#1b1e27","text":"#F4F5F8","textMuted":"#9aa0b4","border":"#2a2f3d"}})";

// The indented text of fixture_document(), with two-space indent. The draft's flat members are
// split into art, copy and palette; themeLabel repeats the name, and revision 3 comes from the
// document's argument rather than the draft's 2.
const std::string kDocument = R"({
  "schemaVersion": 1,
  "id": "local-a1b2c3d4e5f6",
  "revision": 3,
  "name": "Evening Tide",
  "source": "local",
  "artwork": {
    "fileName": "background.png",
    "mime": "image/png",
    "bytes": 1234,
    "width": 20,
    "height": 10,
    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
  },
  "art": {
    "focusX": 0.4,
    "focusY": 0.6,
    "portraitFocusX": 0.5,
    "portraitFocusY": 0.3,
    "safeArea": "center"
  },
  "copy": {
    "eyebrow": "Studio",
    "headline": "Quiet water",
    "description": "A calm blue evening over the harbour.",
    "themeLabel": "Evening Tide"
  },
  "palette": {
    "appearance": "dark",
    "accent": "#7f78dd",
    "surface": "#101218",
    "surfaceMuted": "#1b1e27",
    "text": "#F4F5F8",
    "textMuted": "#9aa0b4",
    "border": "#2a2f3d"
  }
})";

// Uses id, revision 3 and a 64-character hash of 'a' so the result matches kDocument member for
// member.
LocalThemeDocument fixture_document() {
  return document_from_draft(local_theme_fixture::valid(), "local-a1b2c3d4e5f6", 3,
                             {"background.png", "image/png", 1234, 20, 10, std::string(64, 'a')});
}

// The draft as the page sends it: an already parsed value.
json::Parsed<LocalThemeDraft> draft_from(const nlohmann::json& value) {
  return json::from_value<LocalThemeDraft>(value);
}

// Exact text first, then a round trip back to an equal draft.
TEST(LocalThemeJson, DraftWritesCompactInDeclaredOrderAndReadsBack) {
  const LocalThemeDraft draft = local_theme_fixture::valid();
  EXPECT_EQ(json::to_compact(draft), kDraft);
  auto back = draft_from(nlohmann::json::parse(kDraft));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, draft);
}

// The two kinds of absence are written differently. A missing id still appears as null, but
// missing portrait members are left out entirely; both forms read back to the same draft.
TEST(LocalThemeJson, DraftIdIsWrittenAsNullWhenAbsentAndPortraitIsLeftOut) {
  LocalThemeDraft draft = local_theme_fixture::valid();
  draft.id.reset();
  draft.portraitFocusX.reset();
  draft.portraitFocusY.reset();
  const std::string text = json::to_compact(draft);
  EXPECT_TRUE(text.starts_with(R"({"id":null,"revision":2,)")) << text;
  EXPECT_NE(text.find(R"("focusY":0.6,"safeArea":"center","palette":{"appearance":"dark")"),
            std::string::npos)
      << text;
  auto back = draft_from(nlohmann::json::parse(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, draft);
}

// Accepted edits show that id and portrait may be missing or null, that revision may reach the
// unsigned 32-bit maximum 4294967295, and that an integer is read as a float. Rejected edits show
// 4294967296, negatives and fractions failing for revision, and numbers given as strings failing.
// Variant names are matched case-sensitively. Unknown members are refused at both levels,
// including themeLabel, which only the document has.
TEST(LocalThemeJson, DraftReading) {
  const auto base = nlohmann::json::parse(kDraft);
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
    std::string message_start;  // empty: accepted
  };
  const Case cases[] = {
      {"id missing", [](auto& v) { v.erase("id"); }, ""},
      {"id null", [](auto& v) { v["id"] = nullptr; }, ""},
      {"portrait missing", [](auto& v) { v.erase("portraitFocusX"), v.erase("portraitFocusY"); },
       ""},
      {"portrait null", [](auto& v) { v["portraitFocusX"] = v["portraitFocusY"] = nullptr; }, ""},
      {"revision max", [](auto& v) { v["revision"] = 4294967295u; }, ""},
      {"focusX integer 1", [](auto& v) { v["focusX"] = 1; }, ""},
      {"revision missing", [](auto& v) { v.erase("revision"); }, "missing field `revision`"},
      {"revision -1", [](auto& v) { v["revision"] = -1; }, "invalid value: integer `-1`"},
      {"revision 1.5", [](auto& v) { v["revision"] = 1.5; }, "invalid type: "},
      {"revision too big", [](auto& v) { v["revision"] = 4294967296u; },
       "invalid value: integer `4294967296`"},
      {"focusX string", [](auto& v) { v["focusX"] = "0.5"; }, "invalid type: "},
      {"safeArea none", [](auto& v) { v["safeArea"] = "none"; },
       "unknown variant `none`, expected one of `left`, `center`, `right`"},
      {"safeArea Left", [](auto& v) { v["safeArea"] = "Left"; }, "unknown variant `Left`"},
      {"safeArea top", [](auto& v) { v["safeArea"] = "top"; }, "unknown variant `top`"},
      {"appearance auto", [](auto& v) { v["palette"]["appearance"] = "auto"; },
       "unknown variant `auto`, expected `light` or `dark`"},
      {"extra member", [](auto& v) { v["themeLabel"] = "x"; }, "unknown field `themeLabel`"},
      {"extra palette member", [](auto& v) { v["palette"]["glow"] = "#000000"; },
       "unknown field `glow`, expected one of `appearance`, `accent`, `surface`, "
       "`surfaceMuted`, `text`, `textMuted`, `border`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh copy of the base, so edits never accumulate.
    nlohmann::json value = base;
    c.change(value);
    auto draft = draft_from(value);
    if (c.message_start.empty()) {
      EXPECT_TRUE(draft) << draft.error().message;
      continue;
    }
    ASSERT_FALSE(draft);
    EXPECT_TRUE(draft.error().message.starts_with(c.message_start)) << draft.error().message;
  }
  // The loop only checks acceptance; this checks that a null id reads as an empty optional rather
  // than an empty string.
  auto no_id = draft_from([&] {
    auto v = base;
    v["id"] = nullptr;
    return v;
  }());
  ASSERT_TRUE(no_id);
  EXPECT_FALSE(no_id->id);
}

// Exact pretty text, then a round trip from that text.
TEST(LocalThemeJson, DocumentWritesIndentedAndReadsBack) {
  const LocalThemeDocument doc = fixture_document();
  EXPECT_EQ(json::to_pretty(doc), kDocument);
  auto back = json::from_text<LocalThemeDocument>(kDocument);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, doc);
}

// Without the portrait pair, art is expected to keep only focusX, focusY and safeArea, in that
// order and indent.
TEST(LocalThemeJson, DocumentWithoutAvatarCropHasThreeArtMembers) {
  LocalThemeDocument doc = fixture_document();
  doc.art.portraitFocusX.reset();
  doc.art.portraitFocusY.reset();
  EXPECT_NE(json::to_pretty(doc).find(R"("art": {
    "focusX": 0.4,
    "focusY": 0.6,
    "safeArea": "center"
  },)"),
            std::string::npos);
}

// Replaces only the first occurrence. When the pattern is absent, the test fails here and the text
// comes back unchanged, so a stale pattern cannot quietly test the original document.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// portraitFocusX null with portraitFocusY left out is accepted, and both read back as absent.
TEST(LocalThemeJson, DocumentReading) {
  auto half_portrait =
      json::from_text<LocalThemeDocument>(replaced(kDocument, R"("portraitFocusX": 0.5,
    "portraitFocusY": 0.3,)",
                                                   R"("portraitFocusX": null,)"));
  ASSERT_TRUE(half_portrait) << half_portrait.error().message;
  EXPECT_FALSE(half_portrait->art.portraitFocusX);
  EXPECT_FALSE(half_portrait->art.portraitFocusY);

  // The removed block includes its trailing comma and newline, so the remaining text is still
  // valid JSON that only lacks `copy`.
  const std::string without_copy = replaced(kDocument, R"(  "copy": {
    "eyebrow": "Studio",
    "headline": "Quiet water",
    "description": "A calm blue evening over the harbour.",
    "themeLabel": "Evening Tide"
  },
)",
                                            "");
  struct Case {
    const char* what;
    std::string text;
    std::string message_start;
  };
  // A repeated id is refused rather than the later value winning, and any text after the document
  // is refused.
  const Case cases[] = {
      {"copy missing", without_copy, "missing field `copy`"},
      {"extra member",
       replaced(kDocument, R"("source": "local",)", R"("source": "local", "author": 1,)"),
       "unknown field `author`"},
      {"id twice", replaced(kDocument, R"("revision": 3,)", R"("revision": 3, "id": "local-x",)"),
       "duplicate field `id`"},
      {"second value", kDocument + " {}", "trailing characters"},
      {"extra in artwork", replaced(kDocument, R"("width": 20,)", R"("width": 20, "depth": 8,)"),
       "unknown field `depth`"},
  };
  // Every document failure must end in "at line N column M"; regex_match requires the whole
  // message to match.
  const std::regex position(".* at line [0-9]+ column [0-9]+$");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = json::from_text<LocalThemeDocument>(c.text);
    ASSERT_FALSE(doc);
    const auto failure = domain::json_failure(doc.error());
    EXPECT_EQ(failure.code, "INVALID_MANIFEST_JSON");
    EXPECT_TRUE(failure.message.starts_with(c.message_start)) << failure.message;
    EXPECT_TRUE(std::regex_match(failure.message, position)) << failure.message;
  }
}

}  // namespace
