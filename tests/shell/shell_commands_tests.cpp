// The shell's own commands: grant, argument decoding, listeners and the opener's scope.
#include "shell/shell_commands.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "fake_services.h"
#include "shell/context.h"

namespace {

using shell::test::FakeServices;

// call runs one shell command with an on_gtk that runs the work at once, so the answer arrives
// before run_shell_command returns. It expects exactly one answer and returns a default Answer
// when none came, so the test can go on reporting failures.
class ShellCommands : public ::testing::Test {
 protected:
  ipc::Answer call(const std::string& name, const std::string& args,
                   shell::Caller caller = {"main", true}) {
    std::vector<ipc::Answer> answers;
    shell::run_shell_command(context.config, services, on_gtk, caller, name, args,
                             [&](ipc::Answer a) { answers.push_back(std::move(a)); });
    EXPECT_EQ(answers.size(), 1U) << name;
    return answers.empty() ? ipc::Answer{} : answers.front();
  }

  shell::ShellContext context = shell::build_context().value();
  FakeServices services;
  // A test may replace on_gtk before calling, as the GTK-thread test does to queue work instead of
  // running it.
  shell::OnGtk on_gtk = [](std::move_only_function<void()> work) { work(); };
};

// Wraps s in quotes to form the JSON string that rejections carry. It adds no escapes, so expected
// messages must contain no quotes or backslashes.
std::string text(const std::string& s) {
  return "\"" + s + "\"";
}

// The arguments suit every one of these commands, so each refusal comes from the grant and not
// from decoding. The message names both the command and the window.
TEST_F(ShellCommands, RefusesWhatTheGrantDoesNotCover) {
  for (const std::string name :
       {"shell|set_window_title", "shell|open_path", "shell|register_url_scheme"}) {
    const auto answer = call(name, R"({"title":"x","path":"/","scheme":"x"})");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.json, text("shell command " + name +
                                " is not allowed by the permission grant of window `main`"));
  }
}

// A caller whose flag is false, or any window other than main, gets nothing, not even launch_urls,
// which main's own page may call.
TEST_F(ShellCommands, GrantsNothingToARemotePageOrAnotherWindow) {
  for (const shell::Caller& caller : {shell::Caller{"main", false}, shell::Caller{"other", true}}) {
    const auto answer = call("shell|launch_urls", "{}", caller);
    EXPECT_EQ(answer.json, text("shell command shell|launch_urls is not allowed by the permission "
                                "grant of window `" +
                                caller.window + "`"));
  }
}

// An unknown shell name and open_url without an opener get the same not-found text.
TEST_F(ShellCommands, UnknownNamesAndMissingPluginsAreNotFound) {
  EXPECT_EQ(call("shell|nothing", "{}").json, text("Command shell|nothing not found"));
  services.opener = false;
  EXPECT_EQ(call("shell|open_url", R"({"url":"https://a.example/"})").json,
            text("Command shell|open_url not found"));
}

// The answer is null while the services hold no list, and the list as a JSON array once they do.
TEST_F(ShellCommands, LaunchUrlsAnswerTheListOrNull) {
  EXPECT_EQ(call("shell|launch_urls", "{}").json, "null");
  services.urls = std::vector<std::string>{"veruriruraz://install/a?source=x"};
  const auto answer = call("shell|launch_urls", "{}");
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.json, R"(["veruriruraz://install/a?source=x"])");
}

// listen answers the new id, and unlisten answers null and leaves the services with no listeners.
TEST_F(ShellCommands, ListenAndUnlisten) {
  const auto listened = call("shell|listen", R"({"event":"url-scheme://new-url"})");
  EXPECT_TRUE(listened.resolved);
  EXPECT_EQ(listened.json, "1");
  EXPECT_EQ(services.listeners.at(1), "url-scheme://new-url");
  EXPECT_EQ(call("shell|unlisten", R"({"event":"url-scheme://new-url","id":1})").json, "null");
  EXPECT_TRUE(services.listeners.empty());
}

// Each refusal names the first argument that fails and the command, then the record reader's
// reason. An id must be a whole number from 0 to 4294967295, so -1, 4294967296 and 1.5 are each
// refused. Neither the listeners nor the emitted events change.
TEST_F(ShellCommands, UndecodableArgumentsAreRefusedWithTheRecordReadersText) {
  struct Case {
    std::string name, args, expected;
  };
  const Case cases[] = {
      {"shell|listen", "{}",
       "invalid args `event` for command `shell|listen`: command shell|listen missing required key "
       "event"},
      {"shell|listen", R"({"event":7})",
       "invalid args `event` for command `shell|listen`: invalid type: integer `7`, expected a "
       "string"},
      {"shell|unlisten", R"({"event":"e","id":-1})",
       "invalid args `id` for command `shell|unlisten`: invalid value: integer `-1`, expected u32"},
      {"shell|unlisten", R"({"event":"e","id":4294967296})",
       "invalid args `id` for command `shell|unlisten`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"shell|unlisten", R"({"event":"e","id":1.5})",
       "invalid args `id` for command `shell|unlisten`: invalid type: floating point `1.5`, "
       "expected u32"},
      {"shell|open_url", "[]",
       "invalid args `url` for command `shell|open_url`: command shell|open_url missing required "
       "key url"},
      // Text that does not parse has no members either.
      {"shell|emit", "{",
       "invalid args `event` for command `shell|emit`: command shell|emit "
       "missing required key event"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.name, c.args);
    EXPECT_FALSE(answer.resolved) << c.args;
    EXPECT_EQ(answer.json, text(c.expected)) << c.args;
  }
  EXPECT_TRUE(services.listeners.empty());
  EXPECT_TRUE(services.emitted.empty());
}

TEST_F(ShellCommands, EmitHandsOnThePayloadAsThePageWroteIt) {
  EXPECT_TRUE(call("shell|emit", R"({"event":"e"})").resolved);
  EXPECT_TRUE(call("shell|emit", R"({"payload": [1, {"a":"\u00e9"}], "event":"e"})").resolved);
  EXPECT_EQ(services.emitted, (std::vector<std::pair<std::string, std::string>>{
                                  {"e", "null"}, {"e", R"([1, {"a":"\u00e9"}])"}}));
}

// An http address is refused with the opener's scope in the message, and nothing further is
// opened.
TEST_F(ShellCommands, OpensOnlyHttpsAddresses) {
  EXPECT_TRUE(call("shell|open_url", R"({"url":"https://kestrotheme.site/upload"})").resolved);
  EXPECT_EQ(services.opened, std::vector<std::string>{"https://kestrotheme.site/upload"});
  const auto refused = call("shell|open_url", R"({"url":"http://kestrotheme.site/"})");
  EXPECT_EQ(refused.json,
            text("url http://kestrotheme.site/ is not allowed by the opener's scope https://*"));
  EXPECT_EQ(services.opened.size(), 1U);
}

// Here on_gtk only queues the work. For each service command exactly one piece of work is queued
// and no answer comes until it runs; then exactly one answer comes.
TEST_F(ShellCommands, OnlyTheServicesWaitForTheGtkThread) {
  std::vector<std::move_only_function<void()>> queued;
  on_gtk = [&](std::move_only_function<void()> work) { queued.push_back(std::move(work)); };
  services.urls = std::vector<std::string>{"veruriruraz://install/a?source=x"};
  struct Case {
    std::string name, args, answer;
  };
  const Case cases[] = {
      {"shell|launch_urls", "{}", R"(["veruriruraz://install/a?source=x"])"},
      {"shell|listen", R"({"event":"e"})", "1"},
      {"shell|unlisten", R"({"event":"e","id":1})", "null"},
      {"shell|emit", R"({"event":"e","payload":{"deep":[[1]]}})", "null"},
      {"shell|open_url", R"({"url":"https://kestrotheme.site/"})", "null"},
  };
  for (const auto& c : cases) {
    std::vector<ipc::Answer> answers;
    shell::run_shell_command(context.config, services, on_gtk, {"main", true}, c.name, c.args,
                             [&](ipc::Answer a) { answers.push_back(std::move(a)); });
    ASSERT_EQ(queued.size(), 1U) << c.name;
    EXPECT_TRUE(answers.empty()) << c.name;
    // Running the queued work delivers the answer. Clearing the queue afterwards makes the next
    // case's size check count only its own work.
    queued.front()();
    queued.clear();
    ASSERT_EQ(answers.size(), 1U) << c.name;
    EXPECT_EQ(answers.front().json, c.answer) << c.name;
  }
  EXPECT_EQ(services.emitted,
            (std::vector<std::pair<std::string, std::string>>{{"e", R"({"deep":[[1]]})"}}));
  // Refusals and the application's own facts need no GTK work.
  EXPECT_EQ(call("shell|app_version", "{}").json, "\"0.2.4\"");
  EXPECT_FALSE(call("shell|listen", "{}").resolved);
  EXPECT_TRUE(queued.empty());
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

// A byte of 0xff is not valid UTF-8, and json_text replaces it with U+FFFD (bytes EF BF BD), so
// the output is still valid JSON.
TEST(JsonText, LaunchArgumentsThatAreNotUtf8StillMakeJson) {
  const std::vector<std::string> urls{"veruriruraz://install/a\xff"};
  EXPECT_EQ(shell::json_text(urls), "[\"veruriruraz://install/a\xef\xbf\xbd\"]");
}

}  // namespace
