// The shell's own commands: grant, argument decoding, listeners and the opener's scope.
#include "shell/shell_commands.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>

#include "shell/context.h"

namespace {

struct FakeServices final : shell::ShellServices {
  std::optional<std::vector<std::string>> urls;
  std::map<std::uint32_t, std::string> listeners;
  std::vector<std::pair<std::string, std::string>> emitted;
  std::vector<std::string> opened;
  bool url_scheme = true;
  bool opener = true;

  std::optional<std::vector<std::string>> launch_urls() override { return urls; }
  std::uint32_t listen(const std::string& event) override {
    const auto id = static_cast<std::uint32_t>(listeners.size() + 1);
    listeners[id] = event;
    return id;
  }
  void unlisten(const std::string&, std::uint32_t id) override { listeners.erase(id); }
  void emit(const std::string& event, const std::string& payload) override {
    emitted.emplace_back(event, payload);
  }
  void open_url(const std::string& url, lib::Responder respond) override {
    opened.push_back(url);
    respond({true, "null"});
  }
  bool has_plugin_url_scheme() const override { return url_scheme; }
  bool has_plugin_opener() const override { return opener; }
};

class ShellCommands : public ::testing::Test {
 protected:
  lib::Answer call(const std::string& name, const std::string& args,
                   shell::Caller caller = {"main", true}) {
    std::vector<lib::Answer> answers;
    shell::run_shell_command(context.config, services, caller, name, args,
                             [&](lib::Answer a) { answers.push_back(std::move(a)); });
    EXPECT_EQ(answers.size(), 1U) << name;
    return answers.empty() ? lib::Answer{} : answers.front();
  }

  shell::ShellContext context = shell::build_context().value();
  FakeServices services;
};

std::string text(const std::string& s) {
  return "\"" + s + "\"";
}

TEST_F(ShellCommands, RefusesWhatTheGrantDoesNotCover) {
  for (const std::string name :
       {"shell|set_window_title", "shell|open_path", "shell|register_url_scheme"}) {
    const auto answer = call(name, R"({"title":"x","path":"/","scheme":"x"})");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.json, text("shell command " + name +
                                " is not allowed by the permission grant of window `main`"));
  }
}

TEST_F(ShellCommands, GrantsNothingToARemotePageOrAnotherWindow) {
  for (const shell::Caller& caller : {shell::Caller{"main", false}, shell::Caller{"other", true}}) {
    const auto answer = call("shell|launch_urls", "{}", caller);
    EXPECT_EQ(answer.json, text("shell command shell|launch_urls is not allowed by the permission "
                                "grant of window `" +
                                caller.window + "`"));
  }
}

TEST_F(ShellCommands, UnknownNamesAndMissingPluginsAreNotFound) {
  EXPECT_EQ(call("shell|nothing", "{}").json, text("Command shell|nothing not found"));
  services.opener = false;
  EXPECT_EQ(call("shell|open_url", R"({"url":"https://a.example/"})").json,
            text("Command shell|open_url not found"));
}

TEST_F(ShellCommands, LaunchUrlsAnswerTheListOrNull) {
  EXPECT_EQ(call("shell|launch_urls", "{}").json, "null");
  services.urls = std::vector<std::string>{"veruriruraz://install/a?source=x"};
  const auto answer = call("shell|launch_urls", "{}");
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.json, R"(["veruriruraz://install/a?source=x"])");
}

TEST_F(ShellCommands, ListenAndUnlisten) {
  const auto listened = call("shell|listen", R"({"event":"url-scheme://new-url"})");
  EXPECT_TRUE(listened.resolved);
  EXPECT_EQ(listened.json, "1");
  EXPECT_EQ(services.listeners.at(1), "url-scheme://new-url");
  EXPECT_EQ(call("shell|unlisten", R"({"event":"url-scheme://new-url","id":1})").json, "null");
  EXPECT_TRUE(services.listeners.empty());
}

TEST_F(ShellCommands, UndecodableArgumentsAreRefusedWithTheShellsText) {
  struct Case {
    std::string name, args, expected;
  };
  const Case cases[] = {
      {"shell|listen", "{}",
       "invalid args `event` for command `shell|listen`: command shell|listen missing required key "
       "event"},
      {"shell|listen", R"({"event":7})",
       "invalid args `event` for command `shell|listen`: invalid type: number, expected a string"},
      {"shell|unlisten", R"({"event":"e","id":-1})",
       "invalid args `id` for command `shell|unlisten`: invalid type: number, expected an unsigned "
       "32-bit integer"},
      {"shell|open_url", "[]",
       "invalid args `url` for command `shell|open_url`: command shell|open_url missing required "
       "key "
       "url"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.name, c.args);
    EXPECT_FALSE(answer.resolved) << c.args;
    EXPECT_EQ(answer.json, text(c.expected)) << c.args;
  }
}

TEST_F(ShellCommands, OpensOnlyHttpsAddresses) {
  EXPECT_TRUE(call("shell|open_url", R"({"url":"https://kestrotheme.site/upload"})").resolved);
  EXPECT_EQ(services.opened, std::vector<std::string>{"https://kestrotheme.site/upload"});
  const auto refused = call("shell|open_url", R"({"url":"http://kestrotheme.site/"})");
  EXPECT_EQ(refused.json,
            text("url http://kestrotheme.site/ is not allowed by the opener's scope https://*"));
  EXPECT_EQ(services.opened.size(), 1U);
}

TEST(OpenerScope, AcceptsHttpsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://kestrotheme.site/", true},
      {"HTTPS://kestrotheme.site/", true},
      {"https://", false},
      {"http://kestrotheme.site/", false},
      {"mailto:someone@example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {" https://kestrotheme.site/", false},
      {"https://kestrotheme.site/\nx", false},
      {"httpsx://kestrotheme.site/", false},
  };
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(!shell::opener_refusal(url).has_value(), allowed) << url;
  }
}

}  // namespace

namespace {

TEST(JsonText, LaunchArgumentsThatAreNotUtf8StillMakeJson) {
  const std::vector<std::string> urls{"veruriruraz://install/a\xff"};
  EXPECT_EQ(shell::json_text(urls), "[\"veruriruraz://install/a\xef\xbf\xbd\"]");
}

}  // namespace
