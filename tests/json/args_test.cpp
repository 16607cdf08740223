/*
 * Tests json::Args, which checks the whole text when parsed but decodes a member only when get<T>
 * asks for it. get returns nothing for a missing key, and otherwise either a value or an error
 * whose message carries no position. Syntax errors from parse do give a line and column. Byte
 * lists decode to vectors of uint8_t: they are checked for the first bad element, both on its own
 * and after a long run of good elements. The memory used to refuse a large list is also compared
 * with the memory used to read it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "records.h"
#include "support/peak_memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Flattens get<T>'s nested result: "absent" for a missing key, "" for a decoded value, otherwise
// the decoding error's message.
template <class T>
std::string failure(const json::Args& args, std::string_view key) {
  const auto value = args.get<T>(key);
  if (!value) return "absent";
  return *value ? std::string() : value->error().message;
}

TEST(JsonArgs, MembersDecodedOnRequest) {
  // Spaces around the imageBytes elements must be accepted. The "unused" member is never
  // requested, so it is only checked by the parse.
  const auto args =
      json::Args::parse(R"({"themeId":"a\"b","restartConfirmed":true,"imageBytes":[ 0 , 255,7 ],)"
                        R"("draft":{"revision":3,"image":[]},"unused":{"x":[1,2,{"y":null}]}})");
  ASSERT_TRUE(args) << args.error().message;
  // Double dereference: the outer level is presence, the inner level the decoding result.
  EXPECT_EQ(**args->get<std::string>("themeId"), "a\"b");
  EXPECT_EQ(**args->get<bool>("restartConfirmed"), true);
  EXPECT_EQ(**args->get<Bytes>("imageBytes"), (Bytes{0, 255, 7}));
  const auto draft = args->get<json_test::Draft>("draft");
  ASSERT_TRUE(draft && *draft);
  EXPECT_EQ((*draft)->revision, 3u);
  // "id" is not in the input, so Draft's id stays empty.
  EXPECT_FALSE((*draft)->id);
  EXPECT_FALSE(args->get<std::string>("missing"));
  EXPECT_FALSE(args->get<std::string>("ThemeId")) << "keys are compared exactly";
}

TEST(JsonArgs, DecodingFailuresCarryNoPosition) {
  const auto args = json::Args::parse(
      R"({"s":5,"b":"true","n":1,"big":[1,256],"neg":[-1],"str":["a"],"map":{},"f":[1.5],)"
      R"("e":[1e0],"null":null,"draft":{"revision":1,"image":[],"extra":0},"ok":[])");
  // A single syntax fault anywhere rejects the whole text, so no member is available.
  ASSERT_FALSE(args) << "the object is not closed";
  const auto closed = json::Args::parse(
      R"({"s":5,"b":"true","n":1,"big":[1,256],"neg":[-1],"str":["a"],"map":{},"f":[1.5],)"
      R"("e":[1e0],"null":null,"draft":{"revision":1,"image":[],"extra":0},"ok":[]})");
  ASSERT_TRUE(closed) << closed.error().message;
  const auto& a = *closed;
  EXPECT_EQ(failure<std::string>(a, "s"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(failure<std::string>(a, "null"), "invalid type: null, expected a string");
  EXPECT_EQ(failure<bool>(a, "b"), "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(failure<bool>(a, "n"), "invalid type: integer `1`, expected a boolean");
  // 256 is one past the u8 range, so this is an invalid value rather than an invalid type.
  EXPECT_EQ(failure<Bytes>(a, "big"), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(failure<Bytes>(a, "neg"), "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(failure<Bytes>(a, "str"), "invalid type: string \"a\", expected u8");
  EXPECT_EQ(failure<Bytes>(a, "map"), "invalid type: map, expected a sequence");
  // The same member can be requested as any type; "n" fails here as a sequence after failing above
  // as a boolean.
  EXPECT_EQ(failure<Bytes>(a, "n"), "invalid type: integer `1`, expected a sequence");
  EXPECT_EQ(failure<Bytes>(a, "f"), "invalid type: floating point `1.5`, expected u8");
  // An exponent makes 1e0 a floating-point number even though it is whole, and it is printed as
  // 1.0.
  EXPECT_EQ(failure<Bytes>(a, "e"), "invalid type: floating point `1.0`, expected u8");
  // An empty list decodes to an empty vector, which failure reports as "".
  EXPECT_EQ(failure<Bytes>(a, "ok"), "");
  EXPECT_EQ(failure<json_test::Draft>(a, "draft"),
            "unknown field `extra`, expected one of `id`, `revision`, `image`");
}

TEST(JsonArgs, WholeTextIsChecked) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1 and point at the offending character: in the first case, column 11 is the
  // ']' after the trailing comma. Empty text reports column 0.
  for (const auto& c : std::initializer_list<Case>{
           {R"({"a":[1,2,]})", "trailing comma at line 1 column 11"},
           {R"({"a":1} x)", "trailing characters at line 1 column 9"},
           {R"({"a":"\ud800"})", "unexpected end of hex escape at line 1 column 13"},
           {R"({"a":01})", "invalid number at line 1 column 7"},
           {"", "EOF while parsing a value at line 1 column 0"},
       }) {
    const auto args = json::Args::parse(c.text);
    ASSERT_FALSE(args) << c.text;
    EXPECT_EQ(args.error().message, c.message) << c.text;
  }
  // The object and the first 126 '[' make 127 levels. The 127th '[' opens level 128 and exceeds
  // the bound, and it sits at column 5 + 127 = 132.
  const std::string deep = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
  const auto too_deep = json::Args::parse(deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded at line 1 column 132");
}

TEST(JsonArgs, NonObjectHasNoMembersAndLastKeyWins) {
  const auto list = json::Args::parse("[1,2]");
  ASSERT_TRUE(list);
  // A top-level list parses but has no members, so key "0" is absent.
  EXPECT_FALSE(list->get<std::string>("0"));
  const auto twice = json::Args::parse(R"({"k":"first","k":"second"})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(**twice->get<std::string>("k"), "second");
}

TEST(JsonArgs, LargeByteListMatchesGeneralReader) {
  Bytes bytes(100'000);
  // 131 is odd, so i * 131 + 7 taken mod 256 runs through every byte value once in each 256 steps.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::string text = "{\"imageBytes\":";
  // The list is written by write_byte_list and must decode back to exactly the same bytes.
  json::write_byte_list(text, bytes);
  text += "}";
  const auto args = json::Args::parse(text);
  ASSERT_TRUE(args);
  EXPECT_EQ(**args->get<Bytes>("imageBytes"), bytes);
}

TEST(JsonArgs, ByteListRefusalNamesTheFirstBadElement) {
  struct Case {
    const char* list;
    const char* message;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"[0,1,256]", "invalid value: integer `256`, expected u8"},
           {"[ 255 ,\n-1 ]", "invalid value: integer `-1`, expected u8"},
           {"[1000]", "invalid value: integer `1000`, expected u8"},
           {"[7,1.5,7]", "invalid type: floating point `1.5`, expected u8"},
           {"[0,1e2]", "invalid type: floating point `100.0`, expected u8"},
           {"[-0]", "invalid type: floating point `-0.0`, expected u8"},
           {"[18446744073709551616]",
            "invalid type: floating point `18446744073709552000.0`, expected u8"},
           {R"([12,"x"])", R"(invalid type: string "x", expected u8)"},
           {R"(["a\"b\n"])", R"(invalid type: string "a\"b\n", expected u8)"},
           {"[1,[2,300],256]", "invalid type: sequence, expected u8"},
           {R"([{"a":1}])", "invalid type: map, expected u8"},
           {"[1, null]", "invalid type: null, expected u8"},
           {"[true]", "invalid type: boolean `true`, expected u8"},
           {R"([0,256,"x"])", "invalid value: integer `256`, expected u8"},
           {R"("x")", R"(invalid type: string "x", expected a sequence)"},
           {R"({"a":[1]})", "invalid type: map, expected a sequence"},
           {"7", "invalid type: integer `7`, expected a sequence"},
           {"null", "invalid type: null, expected a sequence"},
       }) {
    // Each list is tried on its own and again after 1000 good elements inserted after its '['.
    // Inputs that are not lists get no run, so both passes read the same text.
    SCOPED_TRACE(c.list);
    // The same element after a long run of good ones, where the fast path is well under way.
    std::string long_list = c.list;
    if (long_list.starts_with('[')) {
      std::string run;
      for (int i = 0; i < 1000; ++i) run += std::to_string(i % 256) + ",";
      long_list.insert(1, run);
    }
    for (const std::string& list : {std::string(c.list), long_list}) {
      const auto args = json::Args::parse("{\"bytes\":" + list + "}");
      ASSERT_TRUE(args) << args.error().message;
      EXPECT_EQ(failure<Bytes>(*args, "bytes"), c.message);
    }
  }
}

TEST(JsonArgs, RefusingALargeByteListCostsNoMoreMemoryThanReadingIt) {
  // 4 MiB of elements, large enough for the memory use to be measured.
  Bytes bytes(std::size_t{4} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // The last element becomes the single digit "7", so replacing that one character with "256"
  // turns only the final element bad.
  bytes.back() = 7;
  std::string valid = "{\"bytes\":";
  json::write_byte_list(valid, bytes);
  valid += "}";
  std::string bad = valid;
  bad.replace(bad.size() - 3, 1, "256");
  ASSERT_TRUE(bad.ends_with(",256]}"));

  // peak_rise_kib reports how far the peak resident size rose while the lambda ran, or nothing
  // when the peak cannot be reset.
  const auto rise = [](const std::string& text, bool accepted) {
    return test_support::peak_rise_kib([&] {
      const auto args = json::Args::parse(text);
      ASSERT_TRUE(args);
      const auto list = args->get<Bytes>("bytes");
      ASSERT_TRUE(list);
      EXPECT_EQ(list->has_value(), accepted);
    });
  };
  const auto reading = rise(valid, true);
  const auto refusing = rise(bad, false);
  if (!reading || !refusing) GTEST_SKIP() << "the peak resident size cannot be reset here";
  // Refusing may use at most 1.5 times the memory of reading, for example 12000 KiB if reading
  // took 8000.
  EXPECT_LE(*refusing, *reading * 3 / 2)
      << "KiB: reading " << *reading << ", refusing " << *refusing;
}

}  // namespace
