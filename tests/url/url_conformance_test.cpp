// The URL Standard's conformance data (web-platform-tests) run through our parser.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "url/host.h"
#include "url/url.h"

namespace {

nlohmann::json load(const std::string& name) {
  std::ifstream file(std::string(KT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}

// Entries of urltestdata.json that this parser does not pass, with the reason (none today).
const std::map<std::string, std::string>& skipped_urls() {
  static const std::map<std::string, std::string> skipped = {};
  return skipped;
}

// ICU 72 carries the IDNA mapping table of Unicode 15.0; Unicode 15.1 made U+180E and U+206B
// ignored, mapped U+1E9E to U+00DF instead of "ss", and changed U+04C0, U+2F868 and U+2183.
const std::map<std::string, std::string>& skipped_domains() {
  static const std::string kOlderTable = "needs the Unicode 15.1 IDNA mapping table";
  static const std::map<std::string, std::string> skipped = {
      {"look\u180Eout.net", kOlderTable}, {"look\u206Bout.net", kOlderTable},
      {"\u04C0.com", kOlderTable},        {"\U0002F868.com", kOlderTable},
      {"\u2183.com", kOlderTable},        {"\u1E9E.com", kOlderTable},
      {"\u1E9E.foo.com", kOlderTable},
  };
  return skipped;
}

std::string describe(const nlohmann::json& entry) {
  std::string text = "input " + nlohmann::json(entry["input"]).dump();
  if (entry.contains("base") && !entry["base"].is_null()) {
    text += " base " + entry["base"].dump();
  }
  return text;
}

TEST(UrlConformance, UrlTestData) {
  const nlohmann::json data = load("urltestdata.json");
  int checked = 0;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    const std::string input = entry["input"];
    if (skipped_urls().contains(input)) continue;
    SCOPED_TRACE(describe(entry));
    std::optional<url::Url> base;
    if (entry.contains("base") && !entry["base"].is_null()) {
      auto parsed_base = url::parse(entry["base"].get<std::string>());
      if (!parsed_base.has_value()) {
        ADD_FAILURE() << "base does not parse";
        continue;
      }
      base = *parsed_base;
    }
    const auto result = url::parse(input, base ? &*base : nullptr);
    ++checked;
    if (entry.value("failure", false)) {
      EXPECT_FALSE(result.has_value()) << "parsed as " << result->href();
      continue;
    }
    if (!result.has_value()) {
      ADD_FAILURE() << "failed with " << url::message(result.error());
      continue;
    }
    EXPECT_EQ(result->href(), entry["href"]);
    EXPECT_EQ(result->protocol(), entry["protocol"]);
    EXPECT_EQ(result->username(), entry["username"]);
    EXPECT_EQ(result->password(), entry["password"]);
    EXPECT_EQ(result->host(), entry["host"]);
    EXPECT_EQ(result->hostname(), entry["hostname"]);
    EXPECT_EQ(result->port(), entry["port"]);
    EXPECT_EQ(result->pathname(), entry["pathname"]);
    EXPECT_EQ(result->search(), entry["search"]);
    EXPECT_EQ(result->hash(), entry["hash"]);
  }
  EXPECT_GT(checked, 800);
}

// Each domain goes through the host parser, and as the host of a whole URL.
TEST(UrlConformance, ToAsciiData) {
  const nlohmann::json data = load("toascii.json");
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    const std::string input = entry["input"];
    if (skipped_domains().contains(input)) continue;
    SCOPED_TRACE("domain " + nlohmann::json(input).dump());
    const auto host = url::parse_host(input, false);
    const auto whole = url::parse("https://" + input + "/x");
    if (entry["output"].is_null()) {
      EXPECT_FALSE(host.has_value()) << "gave " << host->text();
      EXPECT_FALSE(whole.has_value()) << "gave " << whole->href();
      continue;
    }
    if (!host.has_value() || !whole.has_value()) {
      ADD_FAILURE() << "failed";
      continue;
    }
    EXPECT_EQ(host->text(), entry["output"]);
    EXPECT_EQ(whole->host(), entry["output"]);
    EXPECT_EQ(whole->pathname(), "/x");
  }
}

}  // namespace
