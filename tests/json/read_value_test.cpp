/*
 * Runs the same reading rules through json::from_value, which takes an already parsed
 * nlohmann::json instead of text. Messages match those of from_text, except that no line and
 * column are appended, since a parsed value has no position. outcome turns a failed read into its
 * message and a success into an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "records.h"

namespace {

using json_test::Author;
using json_test::Draft;
using json_test::Placement;
using json_test::Sample;

template <class T>
std::string outcome(const nlohmann::json& value) {
  const auto result = json::from_value<T>(value);
  return result ? std::string() : result.error().message;
}

TEST(JsonFromValue, SameRulesWithoutPosition) {
  // Each case is parsed by nlohmann::json first, so syntax faults cannot reach the reader here.
  // Only member, type and range rules are tested.
  const auto v = [](const char* text) { return nlohmann::json::parse(text); };
  struct Case {
    const char* text;
    const char* message;
  };
  // Because the parsed object orders its keys, a comes before name and its unknown field is
  // reported first. In the row before, name is reached before zz, so the type fault wins.
  for (const auto& c : std::initializer_list<Case>{
           {R"({"name":"x"})", ""},
           {R"({"name":"x","url":null})", ""},
           // Members are visited in the object's own order, sorted by name.
           {R"({"zz":1,"name":5})", "invalid type: integer `5`, expected a string"},
           {R"({"a":1,"name":5})", "unknown field `a`, expected `name` or `url`"},
           {R"({"url":"u"})", "missing field `name`"},
           {R"({"name":null})", "invalid type: null, expected a string"},
           {R"({"name":-5})", "invalid type: integer `-5`, expected a string"},
           {R"({"name":2.5})", "invalid type: floating point `2.5`, expected a string"},
           {R"({"name":"x","url":[]})", "invalid type: sequence, expected a string"},
           {R"([1])", "invalid type: sequence, expected struct Author"},
           {R"("a\nb")", "invalid type: string \"a\\nb\", expected struct Author"},
       }) {
    EXPECT_EQ(outcome<Author>(v(c.text)), c.message) << c.text;
  }
  for (const auto& c : std::initializer_list<Case>{
           {R"({"revision":4294967295,"image":[0,255]})", ""},
           {R"({"revision":4294967296,"image":[]})",
            "invalid value: integer `4294967296`, expected u32"},
           {R"({"revision":-1,"image":[]})", "invalid value: integer `-1`, expected u32"},
           {R"({"revision":1.0,"image":[]})", "invalid type: floating point `1.0`, expected u32"},
           {R"({"revision":1,"image":[256]})", "invalid value: integer `256`, expected u8"},
           {R"({"revision":1,"image":{}})", "invalid type: map, expected a sequence"},
           {R"({"revision":1})", "missing field `image`"},
       }) {
    EXPECT_EQ(outcome<Draft>(v(c.text)), c.message) << c.text;
  }
  for (const auto& c : std::initializer_list<Case>{
           {R"({"shade":"Dark"})",
            "unknown variant `Dark`, expected one of `light`, `dark`, `auto`"},
           {R"({"shade":1})", "invalid type: integer `1`, expected enum Shade"},
           {R"({"author":true})", "invalid type: boolean `true`, expected struct Author"},
           {R"({"platforms":["macos","linux"]})",
            "unknown variant `linux`, expected `macos` or `windows`"},
       }) {
    EXPECT_EQ(outcome<Sample>(v(c.text)), c.message) << c.text;
  }
}

TEST(JsonFromValue, NumberKindsAsFound) {
  // The value is built in code, so focusX holds an unsigned integer, focusY a float and
  // portraitFocusX a signed integer. A float member accepts each kind.
  const auto placement = json::from_value<Placement>(
      nlohmann::json{{"focusX", 1u}, {"focusY", -0.5}, {"portraitFocusX", -1}, {"side", "left"}});
  ASSERT_TRUE(placement) << placement.error().message;
  EXPECT_EQ(placement->focusX, 1.0f);
  EXPECT_EQ(placement->focusY, -0.5f);
  EXPECT_EQ(placement->portraitFocusX, -1.0f);
  // A non-negative signed number is an integer for unsigned members too.
  const auto draft = json::from_value<Draft>(nlohmann::json{{"revision", 7}, {"image", {1, 2}}});
  ASSERT_TRUE(draft) << draft.error().message;
  EXPECT_EQ(draft->revision, 7u);
}

}  // namespace
