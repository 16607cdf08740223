/*
 * Checks json::from_text against exact error messages. Each case reads a text into a described
 * record and compares the whole message, including its line and column, or an empty string for
 * success. outcome and expect_cases turn a failed read into its message text, so a table of inputs
 * can be checked in one loop. The groups cover syntax, strings, member names, types, integer and
 * float ranges, enumeration words, optional members, records that skip undeclared members, and
 * top-level lists. Columns are 1-based and name the character where reading stopped, so empty
 * input reports column 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "json/json.h"
#include "records.h"

namespace {

using json_test::Author;
using json_test::Draft;
using json_test::Placement;
using json_test::Platform;
using json_test::Sample;
using json_test::Shade;

// One table row: an input and the full message its read must fail with.
struct Case {
  std::string_view text;
  std::string_view message;  // empty: the read succeeds
};

template <class T>
std::string outcome(std::string_view text) {
  // Any failed read is reduced to its message, and any success yields the empty string. Two
  // different failures with the same text therefore compare equal.
  const auto result = json::from_text<T>(text);
  return result ? std::string() : result.error().message;
}

template <class T>
void expect_cases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    // Streaming the input on failure shows which row broke, since a table has no line number per
    // row.
    EXPECT_EQ(outcome<T>(c.text), c.message) << "input: " << c.text;
  }
}

// One object with every member kind Sample declares: three unsigned widths, a string, a nested
// record, a bool, an enumeration word, a nested Placement with focusY given as the integer 1, and
// a list of words. portraitFocusX and portraitFocusY are left out.
constexpr std::string_view kSample =
    R"({"schemaVersion":1,"id":"a","author":{"name":"n"},"bytes":5,"level":7,"allowed":true,)"
    R"("shade":"dark","art":{"focusX":0.5,"focusY":1,"side":"left"},"platforms":["macos"]})";

TEST(JsonFromText, ReadsEveryMemberKind) {
  const auto sample = json::from_text<Sample>(kSample);
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample->schemaVersion, 1u);
  EXPECT_EQ(sample->id, "a");
  EXPECT_EQ(sample->author, (Author{"n", std::nullopt}));
  EXPECT_EQ(sample->bytes, 5u);
  EXPECT_EQ(sample->level, 7u);
  EXPECT_TRUE(sample->allowed);
  EXPECT_EQ(sample->shade, Shade::Dark);
  EXPECT_EQ(sample->art.focusX, 0.5f);
  // The integer 1 is accepted for a float member and becomes 1.0f.
  EXPECT_EQ(sample->art.focusY, 1.0f);
  // An absent optional member stays empty rather than taking a zero.
  EXPECT_FALSE(sample->art.portraitFocusX);
  EXPECT_EQ(sample->platforms, std::vector<Platform>{Platform::Macos});
}

TEST(JsonFromText, SyntaxFaultsWithPositions) {
  expect_cases<Author>({
      {R"({"name":"x",})", "trailing comma at line 1 column 13"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{\"name\":\"x\"}", "expected value at line 1 column 1"},
      {R"({"name":"x"} {})", "trailing characters at line 1 column 14"},
      {R"({"name":"x"}})", "trailing characters at line 1 column 13"},
      {"{\"name\":\"x\"}\n", ""},
      {" \t\r\n{ \"name\" : \"x\" } \r\n", ""},
      {R"({"name" "x"})", "expected `:` at line 1 column 9"},
      {R"({"name":"x" "url":null})", "expected `,` or `}` at line 1 column 13"},
      {R"({"name":"x")", "EOF while parsing an object at line 1 column 11"},
      {R"({"name":"x",)", "EOF while parsing a value at line 1 column 12"},
      {R"({"name":)", "EOF while parsing a value at line 1 column 8"},
      {R"({"name")", "EOF while parsing an object at line 1 column 7"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({name:"x"})", "key must be a string at line 1 column 2"},
      {R"({,"name":"x"})", "key must be a string at line 1 column 2"},
      {R"({"name":nul})", "expected ident at line 1 column 12"},
      {R"({"name":nul)", "EOF while parsing a value at line 1 column 11"},
      {R"({"name":nu)", "EOF while parsing a value at line 1 column 10"},
      {R"({"name":x})", "expected value at line 1 column 9"},
  });
}

TEST(JsonFromText, StringFaults) {
  // A bad escape is reported at the character that breaks it, and an unfinished one at the end of
  // input. Bytes in a key are checked as strictly as bytes in a value, as the last row shows.
  expect_cases<Author>({
      {R"({"name":"x)", "EOF while parsing a string at line 1 column 10"},
      {R"({"name":"a\qb"})", "invalid escape at line 1 column 12"},
      {R"({"name":"a\)", "EOF while parsing a string at line 1 column 11"},
      {R"({"name":"x","url":"\u12"}})", "invalid escape at line 1 column 25"},
      {R"({"name":"\u12)", "EOF while parsing a string at line 1 column 13"},
      {R"({"name":"\ud800"})", "unexpected end of hex escape at line 1 column 16"},
      {R"({"name":"\ud800\n"})", "unexpected end of hex escape at line 1 column 17"},
      {R"({"name":"\ud800)", "EOF while parsing a string at line 1 column 15"},
      {R"({"name":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 15"},
      {R"({"name":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 21"},
      {"{\"name\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"{\"name\":\"\xff\"}", "invalid unicode code point at line 1 column 11"},
      {"{\"name\":\"\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 13"},
      {"{\"name\":\"\xc0\xaf\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"name\":\"\\u00e9\xc3\"}", "invalid unicode code point at line 1 column 17"},
      {"{\"na\xffme\":1}", "invalid unicode code point at line 1 column 8"},
  });
}

TEST(JsonFromText, StringsAreDecoded) {
  const auto author =
      json::from_text<Author>(R"({"name":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","url":"caf)"
                              "\xc3\xa9"
                              R"("})");
  ASSERT_TRUE(author) << author.error().message;
  EXPECT_EQ(author->name, "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(author->url, "caf\xc3\xa9");
  // A name given with escapes is still the declared name.
  EXPECT_EQ(outcome<Author>(R"({"n\u0061me":"x"})"), "");
}

TEST(JsonFromText, MembersAreDeclaredOnceAndRequired) {
  expect_cases<Author>({
      {R"({"name":"x","Name":"y"})",
       "unknown field `Name`, expected `name` or `url` at line 1 column 18"},
      {R"({"name":"x","zz" : 1})",
       "unknown field `zz`, expected `name` or `url` at line 1 column 17"},
      // The read fails at the name: the value after it is never looked at.
      {R"({"zz":@@@)", "unknown field `zz`, expected `name` or `url` at line 1 column 5"},
      {R"({"name":"x","name":"y"})", "duplicate field `name` at line 1 column 18"},
      {R"({"url":null,"url":null,"name":"x"})", "duplicate field `url` at line 1 column 17"},
      {R"({"url":"u"})", "missing field `name` at line 1 column 11"},
      {"{\n  \"url\": null\n}", "missing field `name` at line 3 column 1"},
      {"{\n  \"name\": \"x\",\n  \"zz\": 1\n}",
       "unknown field `zz`, expected `name` or `url` at line 3 column 6"},
      {R"({"name":"x","url":null})", ""},
      {R"({"url":null,"name":"x"})", ""},
  });
  expect_cases<Placement>({
      {R"({"focusX":0,"focusY":0,"side":"left","extra":1})",
       "unknown field `extra`, expected one of `focusX`, `focusY`, `portraitFocusX`, "
       "`portraitFocusY`, `side` at line 1 column 44"},
      {R"({"portraitFocusX":null,"portraitFocusX":0.5})",
       "duplicate field `portraitFocusX` at line 1 column 39"},
  });
  // A fault inside a nested record is reported at its own position, with no path to the outer
  // member: the empty author's brace at column 39 reports the missing name.
  expect_cases<Sample>({
      // The first absent member in declared order, found at the closing brace.
      {R"({"schemaVersion":1,"author":{"name":"n"}})", "missing field `id` at line 1 column 41"},
      {R"({"schemaVersion":1,"id":"a","author":{"name":"n","extra":true}})",
       "unknown field `extra`, expected `name` or `url` at line 1 column 56"},
      {R"({"schemaVersion":1,"id":"a","author":{}})", "missing field `name` at line 1 column 39"},
  });
}

TEST(JsonFromText, NoTypeConversion) {
  // No value is converted to fit a member. For a scalar the column is its last character, so `5`
  // gives column 9. An array or object is placed at the last character before its opening bracket:
  // the colon at column 8 for `[1]`, the space at 9 for ` {}`, and 0 for a top-level array. 1e2 is
  // a float even though its value is whole, shown as 100.0.
  expect_cases<Author>({
      {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"name":-5})", "invalid type: integer `-5`, expected a string at line 1 column 10"},
      {R"({"name":1.5})",
       "invalid type: floating point `1.5`, expected a string at line 1 column 11"},
      {R"({"name":1e2})",
       "invalid type: floating point `100.0`, expected a string at line 1 column 11"},
      {R"({"name":true})", "invalid type: boolean `true`, expected a string at line 1 column 12"},
      {R"({"name":false})", "invalid type: boolean `false`, expected a string at line 1 column 13"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
      {R"({"name": {}})", "invalid type: map, expected a string at line 1 column 9"},
      {R"({"name":01})", "invalid number at line 1 column 10"},
      {"[]", "invalid type: sequence, expected struct Author at line 1 column 0"},
      {"\"x\"", "invalid type: string \"x\", expected struct Author at line 1 column 3"},
  });
  expect_cases<Draft>({
      {R"({"revision":"a\"b\\c\nd\u0001"})",
       "invalid type: string \"a\\\"b\\\\c\\nd\\u{1}\", expected u32 at line 1 column 30"},
      {R"({"revision":true})", "invalid type: boolean `true`, expected u32 at line 1 column 16"},
      {R"({"revision":1,"image":"x"})",
       "invalid type: string \"x\", expected a sequence at line 1 column 25"},
      {R"({"revision":1,"image":[1,"x"]})",
       "invalid type: string \"x\", expected u8 at line 1 column 28"},
  });
  expect_cases<Sample>({
      {R"({"schemaVersion":1,"id":"a","author":5})",
       "invalid type: integer `5`, expected struct Author at line 1 column 38"},
      {R"({"allowed":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 17"},
      {R"({"shade":5})", "invalid type: integer `5`, expected enum Shade at line 1 column 10"},
      {R"({"shade":null})", "invalid type: null, expected enum Shade at line 1 column 13"},
      {R"({"platforms":"macos"})",
       "invalid type: string \"macos\", expected a sequence at line 1 column 20"},
  });
  expect_cases<Placement>({
      {R"({"focusX":"0.5"})", "invalid type: string \"0.5\", expected f32 at line 1 column 15"},
  });
}

// Integers fit only their own width. Any fraction or exponent makes a number a float, and so does
// -0, so 1.0, 1e0 and -0 are refused by type rather than by range.
TEST(JsonFromText, IntegerRanges) {
  // u32 takes 0 through 4294967295 and u8 takes 0 through 255. A negative integer within the
  // signed 64-bit range is an integer out of range. -9223372036854775809, one below that range, is
  // read as a float and refused by type. A digit must follow the point, the exponent and the minus
  // sign. A missing one is an invalid number at the next character, or an end-of-input error if
  // the text stops there.
  expect_cases<Draft>({
      {R"({"revision":4294967295,"image":[]})", ""},
      {R"({"revision":0,"image":[0,255]})", ""},
      {R"({"revision":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {R"({"revision":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {R"({"revision":-9223372036854775808})",
       "invalid value: integer `-9223372036854775808`, expected u32 at line 1 column 32"},
      {R"({"revision":-9223372036854775809})",
       "invalid type: floating point `-9223372036854776000.0`, expected u32 at line 1 column 32"},
      {R"({"revision":1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 15"},
      {R"({"revision":1e0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 15"},
      {R"({"revision":-0})",
       "invalid type: floating point `-0.0`, expected u32 at line 1 column 14"},
      {R"({"revision":0.000001})",
       "invalid type: floating point `0.000001`, expected u32 at line 1 column 20"},
      {R"({"revision":1.})", "invalid number at line 1 column 15"},
      {R"({"revision":1.)", "EOF while parsing a value at line 1 column 14"},
      {R"({"revision":.5})", "expected value at line 1 column 13"},
      {R"({"revision":1e})", "invalid number at line 1 column 15"},
      {R"({"revision":1e+)", "EOF while parsing a value at line 1 column 15"},
      {R"({"revision":-})", "invalid number at line 1 column 14"},
      {R"({"revision":-)", "EOF while parsing a value at line 1 column 13"},
      {R"({"revision":1e400})", "number out of range at line 1 column 17"},
      {R"({"revision":1,"image":[256]})",
       "invalid value: integer `256`, expected u8 at line 1 column 26"},
  });
  // Both maxima are accepted: the read gets past bytes and level and fails only on the missing
  // schemaVersion at the closing brace. 18446744073709551616 is one past u64 and is read as a
  // float, shown as 18446744073709552000.0.
  expect_cases<Sample>({
      {R"({"bytes":18446744073709551615,"level":255})",
       "missing field `schemaVersion` at line 1 column 42"},
      {R"({"bytes":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 29"},
      {R"({"level":256})", "invalid value: integer `256`, expected u8 at line 1 column 12"},
  });
}

TEST(JsonFromText, FloatsInMessagesUsePlainDecimals) {
  // Reads a bare number as a top-level u8, so every float is refused and its message shows how the
  // value is printed.
  const auto found = [](std::string_view number) {
    const auto result = json::from_text<std::uint8_t>(number);
    return result ? std::string("read") : result.error().message;
  };
  const auto at_end = [](std::string_view shown, std::size_t column) {
    return "invalid type: floating point `" + std::string(shown) +
           "`, expected u8 at line 1 column " + std::to_string(column);
  };
  // Floats print as plain decimals with no exponent, and a whole value gains .0. 1e21 becomes 1,
  // 21 zeros and .0. 5e-324 becomes 0., 323 zeros and 5. The largest double spells out all 309 of
  // its integer digits.
  EXPECT_EQ(found("1e21"), at_end("1000000000000000000000.0", 4));
  EXPECT_EQ(found("1e-7"), at_end("0.0000001", 4));
  EXPECT_EQ(found("123.456"), at_end("123.456", 7));
  EXPECT_EQ(found("-2.5E+1"), at_end("-25.0", 7));
  EXPECT_EQ(found("0.1e1"), at_end("1.0", 5));
  EXPECT_EQ(found("5e-324"), at_end("0." + std::string(323, '0') + "5", 6));
  EXPECT_EQ(found("1.7976931348623157e308"),
            at_end("17976931348623157" + std::string(292, '0') + ".0", 22));
}

TEST(JsonFromText, FloatRule) {
  // Reads the number as focusX of an otherwise valid Placement. On failure it returns NaN, which
  // equals nothing, so the comparison fails as well.
  const auto focus = [](std::string_view number) {
    const auto placement = json::from_text<Placement>(
        std::string(R"({"focusX":)") + std::string(number) + R"(,"focusY":0,"side":"left"})");
    EXPECT_TRUE(placement) << number << ": " << placement.error().message;
    return placement ? placement->focusX : std::nanf("");
  };
  EXPECT_EQ(focus("1"), 1.0f);
  EXPECT_EQ(focus("0.3"), 0.3f);
  // Text rounds to the nearest float: 1.00000001 is closer to 1.0f than to the next float up.
  // 16777217 lies halfway between 16777216 and 16777218 and goes to the even one, 16777216.
  EXPECT_EQ(focus("1.00000001"), 1.0f);
  EXPECT_EQ(focus("16777217"), 16777216.0f);
  // An integer goes to the nearest float directly: through a double it would land on 2^60.
  EXPECT_EQ(focus("1152921573326323713"), 1152921641045803008.0f);
  EXPECT_EQ(focus("-3"), -3.0f);
  EXPECT_TRUE(std::signbit(focus("-0")));
  // 1e39 is beyond the float range but within the double range, so it reads as infinity, and
  // 1e-400 underflows to zero. Only numbers beyond the double range fail, with number out of range
  // at the exponent's last digit.
  EXPECT_TRUE(std::isinf(focus("1e39")));
  EXPECT_EQ(focus("1e-400"), 0.0f);
  EXPECT_EQ(focus("18446744073709551616"), 18446744073709551616.0f);
  // Correct rounding of the decimal text, then to float.
  EXPECT_EQ(focus("0.1000000000000000055511151231257827021181583404541015625"), 0.1f);
  EXPECT_EQ(outcome<Placement>(R"({"focusX":1e400})"), "number out of range at line 1 column 15");
  EXPECT_EQ(outcome<Placement>(R"({"focusX":-1.5e309})"),
            "number out of range at line 1 column 18");
}

TEST(JsonFromText, EnumerationWordsExactly) {
  // Enumeration words match exactly, so Dark is refused. The message lists the words in the order
  // of the Enum table. A list of words keeps the list syntax rules, including no trailing comma.
  expect_cases<Sample>({
      {R"({"shade":"Dark"})",
       "unknown variant `Dark`, expected one of `light`, `dark`, `auto` at line 1 column 15"},
      {R"({"art":{"side":"top"}})",
       "unknown variant `top`, expected `left` or `right` at line 1 column 20"},
      {R"({"platforms":["macos", "linux"]})",
       "unknown variant `linux`, expected `macos` or `windows` at line 1 column 30"},
      {R"({"platforms":["macos",]})", "trailing comma at line 1 column 23"},
      {R"({"platforms":["macos" "windows"]})", "expected `,` or `]` at line 1 column 23"},
      {R"({"platforms":["macos")", "EOF while parsing a list at line 1 column 21"},
      {R"({"platforms":[,]})", "expected value at line 1 column 15"},
  });
}

TEST(JsonFromText, OptionalMembersAbsentOrNull) {
  // An optional member may be absent or null with the same result. Given a number it holds that
  // value, and the other optional member stays empty.
  const auto absent = json::from_text<Placement>(R"({"focusX":0,"focusY":0,"side":"left"})");
  const auto null = json::from_text<Placement>(
      R"({"focusX":0,"focusY":0,"portraitFocusX":null,"portraitFocusY":null,"side":"left"})");
  ASSERT_TRUE(absent);
  ASSERT_TRUE(null);
  EXPECT_EQ(*absent, *null);
  EXPECT_FALSE(null->portraitFocusX);
  const auto given =
      json::from_text<Placement>(R"({"focusX":0,"focusY":0,"portraitFocusX":0.25,"side":"right"})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->portraitFocusX, 0.25f);
  EXPECT_FALSE(given->portraitFocusY);
}

TEST(JsonFromText, RecordsThatSkipUndeclaredMembers) {
  using json_test::Preset;
  // Preset and Colors skip members they do not declare. The skipped accent value holds 1e400,
  // which a declared float would refuse. The repeated tint inside colors is not reported as a
  // duplicate because tint is undeclared, and id2 is just another unknown name.
  const auto preset = json::from_text<Preset>(
      R"({"accent":{"deep":[1,{"x":null}],"n":1e400},"id":"p","colors":{"tint":"#fff",)"
      R"("background":"#000","tint":1},"id2":true})");
  ASSERT_TRUE(preset) << preset.error().message;
  EXPECT_EQ(*preset, (Preset{"p", {"#000"}}));
  // The missing background is reported at the closing brace of colors, column 29, even though tint
  // was skipped before it.
  expect_cases<Preset>({
      // Skipped values are still JSON; declared members keep every rule.
      {R"({"accent":[1,],"id":"p"})", "expected value at line 1 column 14"},
      {R"({"accent" 1})", "expected `:` at line 1 column 11"},
      {R"({"a":{,}})", "key must be a string at line 1 column 7"},
      {R"({"a":{"k" 1}})", "expected `:` at line 1 column 11"},
      {R"({"a":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"a":{"k":1]})", "expected `,` or `}` at line 1 column 12"},
      {R"({"a":[[1],)", "EOF while parsing a value at line 1 column 10"},
      {R"({"a":[[1])", "EOF while parsing a list at line 1 column 9"},
      {R"({"a":-})", "invalid number at line 1 column 7"},
      {R"({"a":1.e5})", "invalid number at line 1 column 8"},
      {R"({"a":"\x"})", "invalid escape at line 1 column 8"},
      {R"({"id":"p","colors":{"tint":1}})", "missing field `background` at line 1 column 29"},
      {R"({"id":"p","id":"q"})", "duplicate field `id` at line 1 column 14"},
      {R"({"id":"p","colors":[]})",
       "invalid type: sequence, expected struct Colors at line 1 column 19"},
  });
  // Whatever the skipped value holds: any depth, bytes that are not UTF-8, lone surrogates.
  const std::string deep = R"({"id":"p","colors":{"background":"b"},"deep":)" +
                           std::string(10'000, '[') + std::string(10'000, ']') +
                           ",\"raw\":\"\xff\\udc00\"}";
  EXPECT_EQ(outcome<Preset>(deep), "");
  // from_value applies the same skipping to a parsed nlohmann::json value, at the top level and
  // inside colors.
  const auto value = json::from_value<Preset>(
      nlohmann::json::parse(R"({"a":1,"id":"p","colors":{"background":"b","z":[]}})"));
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(*value, (Preset{"p", {"b"}}));
}

TEST(JsonFromText, ListOfRecordsAtTopLevel) {
  // A top-level list reads each element as an Author. A fault in an element is placed within the
  // whole text, and an object given where a list is expected reports column 0.
  const auto authors =
      json::from_text<std::vector<Author>>(R"([{"name":"a"},{"name":"b","url":"u"}])");
  ASSERT_TRUE(authors);
  EXPECT_EQ(authors->size(), 2u);
  EXPECT_EQ(outcome<std::vector<Author>>(R"([{"name":"a"},{"nam":"b"}])"),
            "unknown field `nam`, expected `name` or `url` at line 1 column 20");
  EXPECT_EQ(outcome<std::vector<Author>>("{}"),
            "invalid type: map, expected a sequence at line 1 column 0");
}

}  // namespace
