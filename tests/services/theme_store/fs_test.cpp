/*
 * Checks two file-system helpers of the theme store. path_text turns raw path bytes into text,
 * keeping valid UTF-8 as it is and putting the replacement sequence shown in each expected text
 * where bytes don't decode. io_error pairs a given code with the system text for an errno value.
 */
#include "services/theme_store/fs.h"

#include <gtest/gtest.h>

namespace {

namespace ts = services::theme_store;

TEST(ThemeStoreFs, PathTextReplacesEachInvalidSequence) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"/home/mira/Library/主题", "/home/mira/Library/主题"},
      {"/a\xFF"
       "b",
       "/a\xEF\xBF\xBD"
       "b"},
      {"/a\xE4\xB8", "/a\xEF\xBF\xBD"},                            // cut short: one replacement
      {"/\xC0\xAF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"/\xED\xA0\x80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(ts::path_text(c.raw), c.text) << c.raw;
}

TEST(ThemeStoreFs, IoErrorCarriesTheSystemText) {
  const auto failure = ts::io_error("READ_THEME_FAILED", ENOENT);
  EXPECT_EQ(failure.code, "READ_THEME_FAILED");
  // The message is the C library's text for the errno, followed by its number in parentheses.
  EXPECT_EQ(failure.message, "No such file or directory (os error 2)");
}

}  // namespace
