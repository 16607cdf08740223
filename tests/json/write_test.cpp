/*
 * Checks the writers. to_compact and to_pretty turn described records, lists and scalars into JSON
 * text in declared member order, and write_f32 and write_byte_list append single values to a
 * string. make_sample fills a Sample with edge values shared by the layout and round-trip tests.
 * The round trips read the written text back with from_text and compare whole records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/json.h"
#include "records.h"

namespace {

using json_test::Author;
using json_test::Draft;
using json_test::Placement;
using json_test::Platform;
using json_test::Sample;
using json_test::Shade;
using json_test::Side;

// Holds the largest u64 and u8, and a name with a quote, a backslash and non-ASCII text. The
// repeated platform shows that lists keep order and duplicates.
Sample make_sample() {
  Sample s;
  s.schemaVersion = 1;
  s.id = "theme-1";
  s.author = Author{"Ann \"A\" \\ 主题", "https://example.com/a"};
  s.bytes = 18446744073709551615u;
  s.level = 255;
  s.allowed = true;
  s.shade = Shade::Auto;
  s.art = Placement{0.3f, 1.0f, 0.25f, 0.75f, Side::Right};
  s.platforms = {Platform::Windows, Platform::Macos, Platform::Windows};
  return s;
}

TEST(JsonWrite, CompactInDeclaredOrderWithoutAbsentMembers) {
  Sample s = make_sample();
  // Clearing the optional members shows they are left out entirely, not written as null.
  s.author.url.reset();
  s.art.portraitFocusX.reset();
  s.art.portraitFocusY.reset();
  EXPECT_EQ(
      json::to_compact(s),
      R"({"schemaVersion":1,"id":"theme-1","author":{"name":"Ann \"A\" \\ 主题"},)"
      R"("bytes":18446744073709551615,"level":255,"allowed":true,"shade":"auto",)"
      R"("art":{"focusX":0.3,"focusY":1,"side":"right"},"platforms":["windows","macos","windows"]})");
}

TEST(JsonWrite, NullWhenAbsentMember) {
  EXPECT_EQ(json::to_compact(Draft{std::nullopt, 3, {1, 2}}),
            R"({"id":null,"revision":3,"image":[1,2]})");
  EXPECT_EQ(json::to_compact(Draft{"local-1", 0, {}}),
            R"({"id":"local-1","revision":0,"image":[]})");
}

TEST(JsonWrite, PrettyLayout) {
  const Sample s = make_sample();
  // Two spaces per level, a space after each colon, and closing brackets on their own line.
  EXPECT_EQ(json::to_pretty(s), R"({
  "schemaVersion": 1,
  "id": "theme-1",
  "author": {
    "name": "Ann \"A\" \\ 主题",
    "url": "https://example.com/a"
  },
  "bytes": 18446744073709551615,
  "level": 255,
  "allowed": true,
  "shade": "auto",
  "art": {
    "focusX": 0.3,
    "focusY": 1,
    "portraitFocusX": 0.25,
    "portraitFocusY": 0.75,
    "side": "right"
  },
  "platforms": [
    "windows",
    "macos",
    "windows"
  ]
})");
  EXPECT_EQ(json::to_pretty(Draft{std::nullopt, 2, {}}), R"({
  "id": null,
  "revision": 2,
  "image": []
})");
  EXPECT_EQ(json::to_pretty(std::vector<Author>{{"a", std::nullopt}, {"b", std::nullopt}}), R"([
  {
    "name": "a"
  },
  {
    "name": "b"
  }
])");
  // An empty list stays on one line.
  EXPECT_EQ(json::to_pretty(std::vector<Author>{}), "[]");
}

TEST(JsonWrite, ScalarsAndTopLevelValues) {
  EXPECT_EQ(json::to_compact(std::string("a/\x01\x1f\b\f\n\r\t")), R"("a/\u0001\u001f\b\f\n\r\t")");
  EXPECT_EQ(json::to_compact(false), "false");
  EXPECT_EQ(json::to_compact(std::uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(json::to_compact(std::optional<std::string>()), "null");
  EXPECT_EQ(json::to_compact(Shade::Dark), R"("dark")");
  EXPECT_EQ(json::to_compact(std::vector<Shade>{Shade::Light}), R"(["light"])");
  EXPECT_EQ(json::to_compact(std::vector<Author>{{"a", std::nullopt}}), R"([{"name":"a"}])");
}

TEST(JsonWrite, F32ShortestDigits) {
  const auto f32 = [](float value) {
    std::string out;
    json::write_f32(out, value);
    return out;
  };
  EXPECT_EQ(f32(0.3f), "0.3");
  // Whole values print without a fraction, and -0 keeps its sign.
  EXPECT_EQ(f32(1.0f), "1");
  EXPECT_EQ(f32(0.0f), "0");
  EXPECT_EQ(f32(-0.0f), "-0");
  EXPECT_EQ(f32(0.1f + 0.2f), "0.3");  // the float sum is the float nearest 0.3
  EXPECT_EQ(f32(1.00000012f), "1.0000001");
  EXPECT_EQ(f32(16777216.0f), "16777216");
  EXPECT_EQ(f32(std::numeric_limits<float>::max()), "3.4028235e+38");
  EXPECT_EQ(f32(std::numeric_limits<float>::denorm_min()), "1e-45");
  // Infinity and NaN have no JSON number form and are written as null.
  EXPECT_EQ(f32(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(f32(std::nanf("")), "null");
  // Every written float reads back as the same float.
  for (const float value : {0.3f, 1e-7f, 123456.79f, 0.99999994f, 3.4028235e38f, 1e-45f}) {
    const auto back = json::from_text<float>(f32(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value) << f32(value);
  }
}

TEST(JsonWrite, ByteList) {
  // The writer appends, so the leading x checks that it keeps what the string already held.
  const auto list = [](std::vector<std::uint8_t> bytes) {
    std::string out = "x";
    json::write_byte_list(out, bytes);
    return out;
  };
  EXPECT_EQ(list({}), "x[]");
  EXPECT_EQ(list({0}), "x[0]");
  EXPECT_EQ(list({0, 9, 10, 99, 100, 255}), "x[0,9,10,99,100,255]");
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const auto text = json::to_compact(all);
  // The text is read back with nlohmann::json, so all 256 byte values are checked by a separate
  // reader.
  EXPECT_EQ(nlohmann::json::parse(text).get<std::vector<std::uint8_t>>(), all);
}

TEST(JsonWrite, RoundTrips) {
  const Sample s = make_sample();
  // Both layouts read back to an equal Sample. That needs the float members to survive shortest
  // digits and the u64 maximum to stay an integer.
  for (const auto& text : {json::to_compact(s), json::to_pretty(s)}) {
    const auto back = json::from_text<Sample>(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, s);
  }
  const Draft d{std::nullopt, 7, {0, 128, 255}};
  const auto back = json::from_text<Draft>(json::to_compact(d));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, d);
}

}  // namespace
