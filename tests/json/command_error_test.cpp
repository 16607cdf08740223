// The JSON form of a command's failure.
#include "json/command_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/json.h"

namespace {

// The code comes before the message even when the message is empty, with no spaces in the compact
// form.
TEST(CommandError, JsonObjectHasCodeThenMessage) {
  EXPECT_EQ(json::to_compact(error::CommandError("THEME_ID_MISMATCH", "")),
            R"({"code":"THEME_ID_MISMATCH","message":""})");
}

TEST(CommandError, MessageSurvivesJsonRoundTrip) {
  const std::string message = "quote \" back\\slash\nline\ttab \x01 主题 /";
  const auto text = json::to_compact(error::CommandError("X", message));
  // An independent parser must recover the exact message, quotes, backslash and all.
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed.at("message").get<std::string>(), message);
  EXPECT_NE(text.find("主题"), std::string::npos) << "non-ASCII is written as itself";
  EXPECT_NE(text.find("\\u0001"), std::string::npos);
}

}  // namespace
