// The README's table of error codes is what a reader of the page's contract consults: it must
// name exactly the codes of codes.h, and each name there must be its own text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string read_source(const std::string& relative) {
  std::ifstream in(std::string(KT_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> all_matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

TEST(ErrorCodesTable, ReadmeListsExactlyTheCodesOfTheHeader) {
  const auto header = read_source("src/error/codes.h");
  const auto readme = read_source("src/error/README.md");
  ASSERT_FALSE(header.empty());
  ASSERT_FALSE(readme.empty());

  const std::regex declaration(R"(std::string_view\s+([A-Z0-9_]+)\s*=\s*"([^"]*)\";)");
  std::set<std::string> declared;
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    EXPECT_EQ((*it)[1].str(), (*it)[2].str()) << "a code's text is its name";
    declared.insert((*it)[1].str());
  }
  const auto listed = all_matches(readme, std::regex(R"((?:^|\n)\| ([A-Z][A-Z0-9_]+) \|)"));

  EXPECT_FALSE(declared.empty());
  EXPECT_THAT(listed, ::testing::ContainerEq(declared));
}

}  // namespace
