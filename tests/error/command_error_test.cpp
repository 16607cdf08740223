/*
 * Checks how CommandError is written as JSON and how a JSON failure becomes one: the object puts
 * the code before the message, a message full of escapes survives a parse, and a parse error keeps
 * its text under INVALID_MANIFEST_JSON.
 */
#include "error/command_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/error.h"

namespace {

TEST(CommandError, JsonObjectHasCodeThenMessage) {
  EXPECT_EQ(error::CommandError("THEME_ID_MISMATCH", "").to_json(),
            R"({"code":"THEME_ID_MISMATCH","message":""})");
}

TEST(CommandError, MessageSurvivesJsonRoundTrip) {
  const std::string message = "quote \" back\\slash\nline\ttab \x01 主题 /";
  const auto text = error::CommandError("X", message).to_json();
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed.at("message").get<std::string>(), message);
  EXPECT_NE(text.find("主题"), std::string::npos) << "non-ASCII is written as itself";
  EXPECT_NE(text.find("\\u0001"), std::string::npos);
}

TEST(CommandError, JsonFailureBecomesInvalidManifestJson) {
  const auto e = error::CommandError::from_json(json::Error{"missing field `name` at line 1 column 2"});
  EXPECT_EQ(e.code, "INVALID_MANIFEST_JSON");
  EXPECT_EQ(e.message, "missing field `name` at line 1 column 2");
}

}  // namespace
