/*
 * Tests json::parse_document, which returns a value queried through at, get, dump and the
 * is_number checks, or an error message with a line and column. The tests cover which kind each
 * number becomes, the message for each malformed input, and a nesting bound of 127 levels that
 * still holds for inputs nested far deeper.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace {

TEST(JsonDocument, BuildsValuesWithNumberKinds) {
  // The leading and trailing spaces around the object must be accepted.
  const auto doc = json::parse_document(
      R"( {"u":5,"i":-5,"z":-0,"f":1.5,"big":18446744073709551616,"s":"\u00e9","n":null,)"
      R"("l":[true,false,{}],"d":1,"d":2} )");
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_TRUE(doc->at("u").is_number_unsigned());
  EXPECT_TRUE(doc->at("i").is_number_integer() && !doc->at("i").is_number_unsigned());
  // "-0" becomes a floating-point value so that its sign survives, which signbit confirms.
  EXPECT_TRUE(doc->at("z").is_number_float());
  EXPECT_TRUE(std::signbit(doc->at("z").get<double>()));
  EXPECT_EQ(doc->at("f").get<double>(), 1.5);
  // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit value, so it is stored
  // as floating point.
  EXPECT_TRUE(doc->at("big").is_number_float());
  EXPECT_EQ(doc->at("s").get<std::string>(), "\xc3\xa9");
  EXPECT_TRUE(doc->at("n").is_null());
  EXPECT_EQ(doc->at("l").dump(), "[true,false,{}]");
  EXPECT_EQ(doc->at("d").get<int>(), 2) << "the last of a repeated name wins";
}

TEST(JsonDocument, SyntaxFaultsWithPositions) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"", "EOF while parsing a value at line 1 column 0"},
           {"{\"a\":1,}", "trailing comma at line 1 column 8"},
           {"[1,]", "trailing comma at line 1 column 4"},
           {"[1 2]", "expected `,` or `]` at line 1 column 4"},
           {"[1", "EOF while parsing a list at line 1 column 2"},
           {"{\"a\" 1}", "expected `:` at line 1 column 6"},
           {"{1:2}", "key must be a string at line 1 column 2"},
           {"{\"a\":1\n\"b\":2}", "expected `,` or `}` at line 2 column 1"},
           {"1 2", "trailing characters at line 1 column 3"},
           {"tru", "EOF while parsing a value at line 1 column 3"},
           {"trUe", "expected ident at line 1 column 3"},
           {"[1e999]", "number out of range at line 1 column 6"},
           {"-a", "invalid number at line 1 column 2"},
           {"+1", "expected value at line 1 column 1"},
           {"\"\\x\"", "invalid escape at line 1 column 3"},
       }) {
    const auto doc = json::parse_document(c.text);
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().message, c.message) << c.text;
  }
}

TEST(JsonDocument, NestingIsBounded) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // 127 nested lists are accepted; the 128th '[' is the one that fails, at column 128.
  EXPECT_TRUE(json::parse_document(nested(127)));
  const auto too_deep = json::parse_document(nested(128));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded at line 1 column 128");
  // Far deeper input fails the same way instead of exhausting the stack.
  const auto hostile = json::parse_document(std::string(1'000'000, '{'));
  ASSERT_FALSE(hostile);
  EXPECT_EQ(hostile.error().message, "key must be a string at line 1 column 2");
  // A million '[' stop at the same column 128 as the 128-level input, so nesting never goes past
  // the bound.
  const auto hostile_list = json::parse_document(std::string(1'000'000, '['));
  ASSERT_FALSE(hostile_list);
  EXPECT_EQ(hostile_list.error().message, "recursion limit exceeded at line 1 column 128");
}

}  // namespace
