/*
 * Checks the JSON form of ThemeManifest: json::to_pretty and json::to_compact write members in
 * declared order, and ThemeManifest::parse_and_validate reads that text back to an equal manifest.
 * Each test starts from kPretty, the fixture written out, and makes one edit with replaced, so
 * each case differs from known-good text in one place. Read faults come back as
 * INVALID_MANIFEST_JSON with a trailing line and column, and they win over rule checks; rule
 * checks such as the size limit run only after a clean read. json::from_value reads an already
 * parsed value, so its messages carry no position.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>

#include "domain/manifest.h"
#include "domain/manifest_fixture.h"
#include "domain/manifest_json.h"
#include "json/json.h"

namespace {

using domain::manifest::ThemeManifest;

// The fixture manifest as the theme store writes it.
const std::string kPretty = R"({
  "schemaVersion": 1,
  "id": "aurora-night",
  "name": "Aurora Night",
  "author": {
    "name": "Mira Chen",
    "url": "https://themes.example/mira"
  },
  "license": {
    "name": "CC BY 4.0",
    "redistributionAllowed": true
  },
  "artwork": {
    "url": "https://cdn.themes.example/aurora.png",
    "mime": "image/png",
    "bytes": 1048576,
    "width": 2560,
    "height": 1440,
    "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
  },
  "appearance": "dark",
  "visualPreset": "immersive-gallery",
  "art": {
    "focusX": 0.3,
    "focusY": 0.7,
    "portraitFocusX": 0.5,
    "portraitFocusY": 0.25,
    "safeArea": "left",
    "taskMode": "focus"
  },
  "compatibility": {
    "platforms": [
      "macos",
      "windows"
    ],
    "minDesktopVersion": "0.2.4",
    "engineRevision": "a1b2c3d"
  }
})";

// ordered_json keeps members in the order they appear, so dump() gives kPretty without whitespace
// and in the same order; a plain json would sort the keys and no longer match to_compact.
std::string compact(const std::string& text) {
  return nlohmann::ordered_json::parse(text).dump();
}

// Only the first match is replaced; a pattern that is not found records a non-fatal failure naming
// it and returns the text unchanged, so a stale pattern fails the test instead of quietly testing
// the valid manifest.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The pretty form must match kPretty byte for byte, including the two-space indent and the lack of
// a final newline.
TEST(ManifestJson, WritesDeclaredOrderInBothForms) {
  const ThemeManifest m = manifest_fixture::valid();
  EXPECT_EQ(json::to_pretty(m), kPretty);
  EXPECT_EQ(json::to_compact(m), compact(kPretty));
}

TEST(ManifestJson, ParseAndValidateReadsWhatWasWritten) {
  auto parsed = ThemeManifest::parse_and_validate(kPretty);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, manifest_fixture::valid());
  // The compact text is read again to show that what the writer produces is accepted by the
  // reader.
  auto again = ThemeManifest::parse_and_validate(json::to_compact(*parsed));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *parsed);
}

TEST(ManifestJson, OptionalUrlsAbsentOrNullReadAsAbsentAndAreLeftOut) {
  // Null author and license URLs both read as absent, and the writer leaves absent URLs out rather
  // than writing null, so author shrinks to its name alone.
  const std::string with_null =
      replaced(replaced(kPretty, R"("url": "https://themes.example/mira")", R"("url": null)"),
               R"("redistributionAllowed": true)", R"("redistributionAllowed": true, "url": null)");
  auto parsed = ThemeManifest::parse_and_validate(with_null);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_FALSE(parsed->author.url);
  EXPECT_FALSE(parsed->license.url);
  EXPECT_EQ(json::to_compact(*parsed).find("\"url\":null"), std::string::npos);
  EXPECT_NE(json::to_compact(*parsed).find(R"("author":{"name":"Mira Chen"})"), std::string::npos);

  // The pattern spans a line break and the four-space indent of kPretty, so it must stay in step
  // with that layout; removing the comma as well keeps the object valid.
  const std::string without = replaced(kPretty, R"("Mira Chen",
    "url": "https://themes.example/mira")",
                                       R"("Mira Chen")");
  auto absent = ThemeManifest::parse_and_validate(without);
  ASSERT_TRUE(absent) << absent.error().message;
  EXPECT_FALSE(absent->author.url);
}

TEST(ManifestJson, MembersInAnyOrderAreWrittenInDeclaredOrder) {
  nlohmann::ordered_json reordered;
  const auto source = nlohmann::ordered_json::parse(kPretty);
  // Reverse the top-level member order.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> members;
  for (const auto& [key, value] : source.items()) members.emplace_back(key, value);
  // Assigning to ordered_json appends keys in assignment order, so walking members backwards
  // reverses the object; the reader must accept any member order and the writer still puts them
  // back in declared order.
  for (auto it = members.rbegin(); it != members.rend(); ++it) reordered[it->first] = it->second;
  reordered["license"]["url"] = nullptr;
  auto parsed = ThemeManifest::parse_and_validate(reordered.dump());
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(json::to_compact(*parsed), compact(kPretty));
}

// Numbers are narrowed to float: 1.00000001 is closer to 1.0f than to the next float above 1, so
// it reads as exactly 1 and passes the inclusive bound; an integer is accepted for a float member;
// 1e39, beyond float range, is not a read fault but fails the focus rule.
TEST(ManifestJson, FloatsReadAsThirtyTwoBitValues) {
  auto near_one = ThemeManifest::parse_and_validate(
      replaced(kPretty, R"("focusX": 0.3)", R"("focusX": 1.00000001)"));
  ASSERT_TRUE(near_one) << near_one.error().message;
  EXPECT_EQ(near_one->art.focusX, 1.0f);

  auto integer =
      ThemeManifest::parse_and_validate(replaced(kPretty, R"("focusX": 0.3)", R"("focusX": 1)"));
  ASSERT_TRUE(integer);
  EXPECT_EQ(integer->art.focusX, 1.0f);

  auto huge =
      ThemeManifest::parse_and_validate(replaced(kPretty, R"("focusX": 0.3)", R"("focusX": 1e39)"));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().code, "INVALID_ART_FOCUS");
}

// Each case must give INVALID_MANIFEST_JSON, a message starting with the given prefix (an empty
// prefix accepts any) and ending with a line and column; the last case also has a bad id, which
// goes unreported because the read fault comes first.
TEST(ManifestJson, ReadFaultsAreInvalidManifestJsonAndWinOverRules) {
  struct Case {
    const char* what;
    std::string text;
    std::string message_start;
  };
  // 4294967296 is one above the largest u32; in the "art not an object" case the array is met
  // before the unknown member x, and the type error is what is reported.
  const Case cases[] = {
      {"extra top-level member", replaced(kPretty, R"("id": )", R"("extra": 1, "id": )"),
       "unknown field `extra`, expected one of `schemaVersion`, `id`, `name`, `author`, "
       "`license`, `artwork`, `appearance`, `visualPreset`, `art`, `compatibility`"},
      {"extra member in art", replaced(kPretty, R"("focusX": 0.3)", R"("focus_x": 0.3)"),
       "unknown field `focus_x`, expected one of `focusX`, `focusY`, `portraitFocusX`, "
       "`portraitFocusY`, `safeArea`, `taskMode`"},
      {"extra member in author", replaced(kPretty, R"("name": "Mira Chen")", R"("Name": "x")"),
       "unknown field `Name`, expected `name` or `url`"},
      {"portrait twice",
       replaced(kPretty, R"("portraitFocusX": 0.5)",
                R"("portraitFocusX": null, "portraitFocusX": 0.5)"),
       "duplicate field `portraitFocusX`"},
      {"schemaVersion 1.0", replaced(kPretty, R"("schemaVersion": 1)", R"("schemaVersion": 1.0)"),
       "invalid type: "},
      {"width above u32", replaced(kPretty, R"("width": 2560)", R"("width": 4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {"appearance Dark", replaced(kPretty, R"("appearance": "dark")", R"("appearance": "Dark")"),
       "unknown variant `Dark`, expected one of `light`, `dark`, `auto`"},
      {"platform word", replaced(kPretty, R"("macos",)", R"("linux",)"),
       "unknown variant `linux`, expected `macos` or `windows`"},
      {"redistribution as string",
       replaced(kPretty, R"("redistributionAllowed": true)", R"("redistributionAllowed": "true")"),
       "invalid type: "},
      {"art not an object", replaced(kPretty, R"("art": {)", R"("art": [], "x": {)"),
       "invalid type: "},
      {"second value", kPretty + "\n{}", "trailing characters"},
      {"byte-order mark", "\xEF\xBB\xBF" + kPretty, ""},
      {"empty text", "", ""},
      {"bad id and bad JSON", replaced(kPretty, R"("aurora-night",)", R"("BAD ID" ,,)"), ""},
  };
  // regex_match must cover the whole message, so the position has to be its very end.
  const std::regex position(".* at line [0-9]+ column [0-9]+$");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = ThemeManifest::parse_and_validate(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, "INVALID_MANIFEST_JSON");
    EXPECT_TRUE(parsed.error().message.starts_with(c.message_start)) << parsed.error().message;
    EXPECT_TRUE(std::regex_match(parsed.error().message, position)) << parsed.error().message;
  }
}

// Both name and art are removed; the error names name because it comes first in declared order,
// not art. The art pattern takes its trailing comma and newline so the rest stays valid JSON.
TEST(ManifestJson, MissingMembersNameTheFirstInDeclaredOrder) {
  const std::string text =
      replaced(replaced(kPretty, R"("name": "Aurora Night",)", ""), R"(  "art": {
    "focusX": 0.3,
    "focusY": 0.7,
    "portraitFocusX": 0.5,
    "portraitFocusY": 0.25,
    "safeArea": "left",
    "taskMode": "focus"
  },
)",
               "");
  auto parsed = ThemeManifest::parse_and_validate(text);
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(parsed.error().message.starts_with("missing field `name`")) << parsed.error().message;
}

// 16777217 is 16 MiB plus one byte: the text reads cleanly, then the size rule rejects it. A
// trailing newline is whitespace, not trailing characters.
TEST(ManifestJson, RulesRunAfterAGoodRead) {
  auto big = ThemeManifest::parse_and_validate(
      replaced(kPretty, R"("bytes": 1048576)", R"("bytes": 16777217)"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().code, "IMAGE_SIZE_OUT_OF_RANGE");

  auto trailing_newline = ThemeManifest::parse_and_validate(kPretty + "\n");
  EXPECT_TRUE(trailing_newline);
}

// Nesting 200000 arrays deep, at top level or inside a member, must come back as a read error. The
// name of 8 << 20 = 8,388,608 characters reads cleanly and then fails the text rule.
TEST(ManifestJson, HostileInputFailsCleanly) {
  const std::string deep(200000, '[');
  auto nested = ThemeManifest::parse_and_validate(deep);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().code, "INVALID_MANIFEST_JSON");

  const std::string deep_member =
      replaced(kPretty, R"("id": "aurora-night")",
               R"("id": )" + std::string(100000, '[') + "1" + std::string(100000, ']'));
  auto nested_member = ThemeManifest::parse_and_validate(deep_member);
  ASSERT_FALSE(nested_member);
  EXPECT_EQ(nested_member.error().code, "INVALID_MANIFEST_JSON");

  auto long_name = ThemeManifest::parse_and_validate(
      replaced(kPretty, R"("Aurora Night")", "\"" + std::string(8 << 20, 'n') + "\""));
  ASSERT_FALSE(long_name);
  EXPECT_EQ(long_name.error().code, "INVALID_TEXT_FIELD");
}

TEST(ManifestJson, ReadsFromAParsedValueWithoutPosition) {
  // nlohmann::json orders keys alphabetically, so this also shows that from_value does not depend
  // on member order.
  auto value = nlohmann::json::parse(kPretty);
  auto parsed = json::from_value<ThemeManifest>(value);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, manifest_fixture::valid());

  value["art"]["extra"] = 1;
  auto refused = json::from_value<ThemeManifest>(value);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("unknown field `extra`"));
  // With no source text there is no position, so the message lacks the " at line " suffix that
  // parse_and_validate adds.
  EXPECT_EQ(refused.error().message.find(" at line "), std::string::npos);
}

}  // namespace
