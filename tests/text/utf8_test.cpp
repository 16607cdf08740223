#include "text/utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xE6\x98\xA5", "\xE6\x98\xA5"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"\xE6\x98", "\xEF\xBF\xBD"},
      {"\xE6\x98x", "\xEF\xBF\xBDx"},
      // Surrogates and overlong forms: every byte is its own subpart.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::decode_utf8_lossy(in), out);
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b \n", "a b"},
      {"\xE3\x80\x80\xE4\xB8\xAD\xC2\xA0", "\xE4\xB8\xAD"},
      {"\xC2\x85x\xE2\x80\xA8", "x"},
      // U+200B ZERO WIDTH SPACE is not White_Space.
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::trim_white_space(in), out) << in;
}

TEST(CountScalars, CountsCharactersAndRefusesInvalidText) {
  EXPECT_EQ(text::count_scalars("a\xE6\x98\xA5"), 2u);
  EXPECT_EQ(text::count_scalars("\xFF"), std::nullopt);
}

}  // namespace
