// The calls of the window's page: the envelope read with the JSON layer's limits, and where each
// call goes.
#include "shell/page_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_services.h"
#include "shell/context.h"

namespace {

// Builds depth opening brackets followed by as many closing ones, so nested(2) is "[[]]": an array
// exactly depth levels deep, used to land on either side of the JSON layer's depth limit.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Each case pairs an envelope with the name and the argument text it must yield. The arguments are
// the input's own slice, spaces kept, and "{}" when the envelope has none. Members other than cmd
// and args are ignored, and a repeated "cmd" keeps its last value.
TEST(PageCall, ReadsTheNameAndKeepsTheArgumentsAsWritten) {
  struct Case {
    std::string text, name, args;
  };
  const Case cases[] = {
      {R"({"cmd":"list_installed_themes","args":{}})", "list_installed_themes", "{}"},
      {R"({"cmd":"shell|app_version"})", "shell|app_version", "{}"},
      {R"( { "args" : [ 1, 2 ] , "cmd" : "x" } )", "x", "[ 1, 2 ]"},
      {R"({"cmd":"x","args":{"a":1},"extra":true})", "x", R"({"a":1})"},
      {R"({"cmd":"first","cmd":"last"})", "last", "{}"},
      // The deepest arguments the JSON layer reads: 127 levels with the envelope's own.
      {R"({"cmd":"x","args":)" + nested(126) + "}", "x", nested(126)},
  };
  for (const auto& c : cases) {
    // ASSERT ends the whole test at the first envelope that is refused, and streaming c.text shows
    // which one it was.
    const auto call = shell::parse_page_call(c.text);
    ASSERT_TRUE(call.has_value()) << c.text;
    EXPECT_EQ(call->name, c.name);
    EXPECT_EQ(call->args, c.args);
  }
}

// Refused inputs cover empty or unfinished text, a top level that is not an object, a missing or
// non-string cmd, and content after the object. They also include args one level past the limit:
// 127 arrays plus the envelope make 128. The 100000-deep cases show that depth is bounded in an
// ignored member and in arrays that never close too, so the refusal must come before a recursive
// read reaches that depth.
TEST(PageCall, RefusesAnythingElseWithoutReadingDeeperThanTheLimit) {
  const std::string refused[] = {
      "",
      "{",
      "[]",
      R"("cmd")",
      R"({"args":{}})",
      R"({"cmd":7})",
      R"({"cmd":null})",
      R"({"cmd":"x"} {})",
      R"({"cmd":"x","args":)" + nested(127) + "}",
      // Deep enough to overflow the stack of any reader that recurses.
      R"({"cmd":"x","args":)" + nested(100000) + "}",
      R"({"cmd":"x","ignored":)" + nested(100000) + "}",
      R"({"cmd":"x","args":)" + std::string(100000, '[') + "}",
  };
  // Only the first 60 characters are streamed, since the deep inputs run to about 200000
  // characters.
  for (const auto& text : refused) {
    EXPECT_FALSE(shell::parse_page_call(text).has_value()) << text.substr(0, 60);
  }
}

// Wires a route to a real config, the fake services and the caller {"main", true}. The commands
// hook records each request's name and payload and answers it resolved with "[]". The GTK hook
// counts each piece of work and runs it at once, so a test can tell which calls went through the
// GTK step.
class PageCallRouting : public ::testing::Test {
 protected:
  PageCallRouting() {
    route.config = &context.config;
    route.services = &services;
    route.caller = {"main", true};
    // std::get throws unless the payload holds a string, so every routed call must hand the
    // commands its arguments as text.
    route.commands = [this](ipc::IpcRequest request) {
      requests.push_back({request.name, std::get<std::string>(request.payload)});
      request.respond({true, "[]"});
    };
    route.on_gtk = [this](std::move_only_function<void()> work) {
      ++gtk_work;
      work();
    };
  }

  // Gathers every answer the responder gives, so a test can check that each call is answered
  // exactly once.
  std::vector<ipc::Answer> handle(const std::string& text) {
    std::vector<ipc::Answer> answers;
    shell::handle_page_call(text, route, [&](ipc::Answer a) { answers.push_back(std::move(a)); });
    return answers;
  }

  shell::ShellContext context = shell::build_context().value();
  shell::test::FakeServices services;
  shell::PageCallRoute route;
  std::vector<std::pair<std::string, std::string>> requests;
  int gtk_work = 0;
};

// The argument text reaches the commands with its inner spaces as written, and a system command
// takes no GTK step.
TEST_F(PageCallRouting, TheSystemsCommandsGetTheirArgumentsAsWritten) {
  const auto answers = handle(R"({"cmd":"list_installed_themes","args":{ "a" : [1] }})");
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_TRUE(answers[0].resolved);
  EXPECT_EQ(requests, (std::vector<std::pair<std::string, std::string>>{
                          {"list_installed_themes", R"({ "a" : [1] })"}}));
  EXPECT_EQ(gtk_work, 0);
}

// The system's commands answer every other name, the unknown ones too (app::CommandHost).
TEST_F(PageCallRouting, ShellNamesStayWithTheShellAndEveryOtherNameGoesToTheCommands) {
  // A name with the shell prefix stays with the shell even when the shell does not know it: it is
  // rejected with a JSON string and never reaches the commands.
  const auto unknown = handle(R"({"cmd":"shell|nothing"})");
  ASSERT_EQ(unknown.size(), 1U);
  EXPECT_FALSE(unknown[0].resolved);
  EXPECT_EQ(unknown[0].json, R"("Command shell|nothing not found")");
  EXPECT_TRUE(requests.empty());

  // Routing does not check names against the command table, so a name that differs from a known
  // one only in case still goes to the commands.
  EXPECT_EQ(handle(R"({"cmd":"List_installed_themes"})").size(), 1U);
  EXPECT_EQ(requests,
            (std::vector<std::pair<std::string, std::string>>{{"List_installed_themes", "{}"}}));
}

TEST_F(PageCallRouting, TheShellsCommandsReachTheServicesThroughTheGtkThread) {
  // The first listener gets id 1, which is both the answer and the key the services store the
  // event under. It took exactly one GTK step.
  const auto answers = handle(R"({"cmd":"shell|listen","args":{"event":"url-scheme://new-url"}})");
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].json, "1");
  EXPECT_EQ(services.listeners.at(1), "url-scheme://new-url");
  EXPECT_EQ(gtk_work, 1);
  EXPECT_TRUE(requests.empty());
}

TEST_F(PageCallRouting, AMalformedMessageIsRefusedAndNothingRuns) {
  // An unfinished text and arguments far too deep both get the same rejection, and neither reaches
  // the commands or the GTK thread.
  for (const std::string& text :
       {std::string("{"), R"({"cmd":"list_installed_themes","args":)" + nested(100000) + "}"}) {
    const auto answers = handle(text);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_FALSE(answers[0].resolved);
    EXPECT_EQ(answers[0].json, "\"invalid IPC message\"");
  }
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(gtk_work, 0);
}

}  // namespace

namespace {

// A delivered text is "1" or "0" for resolved or rejected, followed by the answer's JSON, so
// {true, {"a":1}} becomes 1{"a":1}. Copies of one responder share a single answered state. A
// responder whose last copy is destroyed unanswered delivers a rejection of its own.
TEST(PageReply, EachCallIsAnsweredOnceAndADroppedCallIsRejected) {
  std::vector<std::string> delivered;
  auto deliver = [&](std::string text) { delivered.push_back(std::move(text)); };
  {
    ipc::Responder respond = shell::reply_once(deliver);
    // The copy shares its state with respond, so its later answer is dropped and "late" never
    // appears in delivered.
    ipc::Responder copy = respond;
    respond({true, R"({"a":1})"});
    copy({false, "\"late\""});
  }
  shell::reply_once(deliver)({false, "\"no\""});
  { auto dropped = shell::reply_once(deliver); }
  EXPECT_EQ(delivered, (std::vector<std::string>{R"(1{"a":1})", "0\"no\"",
                                                 "0\"the call ended without an answer\""}));
}

}  // namespace
