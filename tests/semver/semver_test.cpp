#include "semver/semver.h"

#include <gtest/gtest.h>

namespace {

TEST(Semver, AcceptsVersions) {
  struct Case {
    const char* text;
    semver::Version version;
  };
  const Case cases[] = {
      {"0.2.4", {0, 2, 4, "", ""}},
      {"1.0.0-beta.1+build.5", {1, 0, 0, "beta.1", "build.5"}},
      {"1.0.0-alpha-1.0a.x-y", {1, 0, 0, "alpha-1.0a.x-y", ""}},
      {"1.0.0-0", {1, 0, 0, "0", ""}},
      {"1.0.0-01a", {1, 0, 0, "01a", ""}},
      {"1.0.0+001.0", {1, 0, 0, "", "001.0"}},
      {"1.0.0--", {1, 0, 0, "-", ""}},
      {"18446744073709551615.0.18446744073709551615",
       {18446744073709551615ull, 0, 18446744073709551615ull, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = semver::parse(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.version);
  }
}

TEST(Semver, DescribesTheFirstFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "empty string, expected a semver version"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.0", "unexpected end of input while parsing minor version number"},
      {"1.0.", "unexpected end of input while parsing patch version number"},
      {"v1.0.0", "unexpected character 'v' while parsing major version number"},
      {"=1.0.0", "unexpected character '=' while parsing major version number"},
      {" 1.0.0", "unexpected character ' ' while parsing major version number"},
      {"1.x.0", "unexpected character 'x' while parsing minor version number"},
      {"1.0.0 ", "unexpected character ' ' after patch version number"},
      {"1,0,0", "unexpected character ',' after major version number"},
      {"1.0.0.0", "unexpected character '.' after patch version number"},
      {"1.0.0-beta_1", "unexpected character '_' after pre-release identifier"},
      {"1.0.0+b é", "unexpected character ' ' after build metadata"},
      {"1.0.0é", "unexpected character 'é' after patch version number"},
      {"1.0.0\n", "unexpected character '\\n' after patch version number"},
      {"1.0.0'", "unexpected character '\\'' after patch version number"},
      {"01.0.0", "invalid leading zero in major version number"},
      {"1.00.0", "invalid leading zero in minor version number"},
      {"1.0.00", "invalid leading zero in patch version number"},
      {"1.0.0-01", "invalid leading zero in pre-release identifier"},
      {"1.0.0-a.00", "invalid leading zero in pre-release identifier"},
      {"1.0.0-", "empty identifier segment in pre-release identifier"},
      {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
      {"1.0.0-a.", "empty identifier segment in pre-release identifier"},
      {"1.0.0-+b", "empty identifier segment in pre-release identifier"},
      {"1.0.0+", "empty identifier segment in build metadata"},
      {"1.0.0+a.", "empty identifier segment in build metadata"},
      {"18446744073709551616.0.0",
       "value of major version number exceeds the largest unsigned 64-bit integer"},
      {"1.0.99999999999999999999",
       "value of patch version number exceeds the largest unsigned 64-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = semver::parse(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.message);
  }
}

}  // namespace
