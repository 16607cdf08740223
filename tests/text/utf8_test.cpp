#include "text/utf8.h"

#include <cstdint>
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

TEST(IsValidUtf8, AcceptsOnlyWellFormedSequences) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},  // the shortest form of each length
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", true},          // U+FFFD itself, U+10FFFF
      {"\xC0\xAF", false},                             // overlong
      {"\xE0\x9F\xBF", false},                         // overlong
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"a\xE6\x98", false},                            // cut short
      {"\x80", false},                                 // continuation without a lead
  };
  for (const auto& [in, valid] : cases) EXPECT_EQ(text::is_valid_utf8(in), valid) << in;
}

TEST(AppendUtf8, EncodesEachLengthAtItsBoundaries) {
  for (const char32_t scalar :
       {0x0U, 0x7FU, 0x80U, 0x7FFU, 0x800U, 0xD7FFU, 0xE000U, 0xFFFFU, 0x10000U, 0x10FFFFU}) {
    std::string out;
    text::append_utf8(out, scalar);
    ASSERT_TRUE(text::is_valid_utf8(out)) << std::hex << static_cast<std::uint32_t>(scalar);
    const text::Decoded back = text::decode_at(out, 0);
    EXPECT_EQ(back.code_point, scalar);
    EXPECT_EQ(back.length, out.size());
  }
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
