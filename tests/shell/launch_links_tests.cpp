// Theme links of launches reach the page exactly once, whichever way and whenever they arrive.
#include "shell/launch_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Links = std::vector<std::string>;

// The one scheme the cases register.
const Links kSchemes = {"veruriruraz"};

// The cases require that argument 0 is skipped and that order is kept. The scheme must match in
// full, ignoring ASCII case. So "veruriruraz2" and "veruriruru" fail on length, "veruriruraz" has
// no colon, and a path whose text before ':' is not the scheme fails.
TEST(LaunchLinks, LinksAreTheArgumentsOfTheSchemes) {
  struct Case {
    const char* name;
    Links args;
    Links links;
  };
  const Case cases[] = {
      {"no arguments", {}, {}},
      {"the program is never a link", {"veruriruraz://install/a"}, {}},
      {"links in their order, among other arguments",
       {"kestro-theme", "veruriruraz://install/a", "--verbose", "veruriruraz:b"},
       {"veruriruraz://install/a", "veruriruraz:b"}},
      {"the scheme in any ASCII case",
       {"p", "VeruriRURAZ://install/a"},
       {"VeruriRURAZ://install/a"}},
      {"other schemes, longer or shorter names, no scheme",
       {"p", "https://example.com/", "veruriruraz2://a", "veruriruru://a", "veruriruraz", ":a",
        "/home/veruriruraz:a"},
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::scheme_links(c.args, kSchemes), c.links) << c.name;
  }
  // With an empty scheme list, no argument can match.
  EXPECT_EQ(shell::scheme_links({"p", "veruriruraz://a"}, {}), Links{}) << "no schemes";
}

// One step of the page and the later launches, with what the page is sent: a later launch (whose
// new-URL event the page's listener takes or not), the page's launch-URL query, or the page
// registering a listener.
struct Step {
  enum Kind { launch, query, listen } kind;
  Links args = {};                   // launch: the launch's arguments after the program
  bool taken = false;                // launch: whether a listener takes its event
  std::string_view event = {};       // listen: the event listened to
  // nullopt means nothing may be emitted during this step.
  std::optional<std::string> sent;   // launch, listen: the new-URL event's payload sent, if any
  std::optional<Links> answer = {};  // query: its answer
};

// The helpers fill Step in field order. A query leaves sent empty and sets only its answer.
Step later_launch(Links args, bool taken, std::optional<std::string> sent) {
  return {Step::launch, std::move(args), taken, {}, std::move(sent)};
}
Step query(std::optional<Links> answer) {
  return {Step::query, {}, false, {}, {}, answer};
}
// The default event is the new-URL event. Passing another one checks that only new-URL listeners
// receive kept links.
Step listen(std::optional<std::string> sent, std::string_view event = "url-scheme://new-url") {
  return {Step::listen, {}, false, event, std::move(sent)};
}

struct Scenario {
  const char* name;
  Links first_launch;  // after the program
  std::vector<Step> steps;
};

TEST(LaunchLinks, EachLinkReachesThePageOnce) {
  const auto a = "veruriruraz://install/a";
  const auto b = "veruriruraz://install/b";
  const auto c = "veruriruraz://install/c";
  const Scenario scenarios[] = {
      {"launched without links", {"--verbose"}, {query(std::nullopt), listen(std::nullopt)}},
      {"the first launch's links answer every query",
       {a, "--verbose"},
       {query(Links{a}), listen(std::nullopt), query(Links{a})}},
      {"a later launch's links go to the listener that takes them, and nowhere else",
       {a},
       {query(Links{a}),
        later_launch({b, "--verbose", c}, true,
                     R"(["veruriruraz://install/b","veruriruraz://install/c"])"),
        listen(std::nullopt), query(Links{a})}},
      {"a later launch without links sends nothing",
       {},
       {later_launch({"--verbose", "https://example.com/"}, false, std::nullopt),
        query(std::nullopt), listen(std::nullopt)}},
      {"links no listener took before the page asks join the launch list, in order",
       {a},
       {later_launch({b}, false, R"(["veruriruraz://install/b"])"),
        later_launch({c}, false, R"(["veruriruraz://install/c"])"), query(Links{a, b, c}),
        listen(std::nullopt)}},
      {"a link kept before the query goes there even when the listener comes first",
       {},
       {later_launch({b}, false, R"(["veruriruraz://install/b"])"), listen(std::nullopt),
        query(Links{b})}},
      {"links no listener took after the query go to the next new-URL listener, once",
       {a},
       {query(Links{a}), later_launch({b}, false, R"(["veruriruraz://install/b"])"),
        later_launch({c}, false, R"(["veruriruraz://install/c"])"),
        listen(std::nullopt, "other-event"),
        listen(R"(["veruriruraz://install/b","veruriruraz://install/c"])"), listen(std::nullopt),
        query(Links{a})}},
      {"a new document's listener gets what arrived between documents",
       {},
       {query(std::nullopt), listen(std::nullopt),
        later_launch({b}, false, R"(["veruriruraz://install/b"])"), query(std::nullopt),
        listen(R"(["veruriruraz://install/b"])")}},
  };
  // Each scenario builds a fresh LaunchLinks, so nothing carries over between scenarios; the steps
  // of one scenario run in order on the same object.
  for (const auto& scenario : scenarios) {
    Links first{"kestro-theme"};
    first.insert(first.end(), scenario.first_launch.begin(), scenario.first_launch.end());
    shell::LaunchLinks links(kSchemes, first);
    int index = 0;
    for (const auto& step : scenario.steps) {
      ++index;
      std::optional<std::string> sent;
      // Checks the event name and that at most one emission happens per step, then records the
      // payload. The return value tells LaunchLinks whether a listener took the event. For
      // example, when b and c are sent untaken before any query, the query answers a, b, c.
      const auto emit = [&](std::string_view event, const std::string& payload) {
        EXPECT_EQ(event, "url-scheme://new-url") << scenario.name << ", step " << index;
        EXPECT_FALSE(sent) << scenario.name << ", step " << index << ": sent twice";
        sent = payload;
        return step.taken;
      };
      switch (step.kind) {
        case Step::launch: {
          Links args{"kestro-theme"};
          args.insert(args.end(), step.args.begin(), step.args.end());
          links.later_launch(args, emit);
          EXPECT_EQ(sent, step.sent) << scenario.name << ", step " << index;
          break;
        }
        case Step::query:
          EXPECT_EQ(links.launch_urls(), step.answer) << scenario.name << ", step " << index;
          break;
        case Step::listen:
          links.listening(step.event, emit);
          EXPECT_EQ(sent, step.sent) << scenario.name << ", step " << index;
          break;
      }
    }
  }
}

// A default-constructed LaunchLinks has no schemes. A scheme-looking argument emits nothing, and
// launch_urls gives nullopt rather than an empty list.
TEST(LaunchLinks, WithoutTheUrlSchemePluginNoArgumentIsALink) {
  shell::LaunchLinks links;
  bool sent = false;
  links.later_launch({"kestro-theme", "veruriruraz://install/a"},
                     [&](std::string_view, const std::string&) { return sent = true; });
  EXPECT_FALSE(sent);
  EXPECT_EQ(links.launch_urls(), std::nullopt);
}

}  // namespace
