// Theme links of launches reach the page exactly once, whichever way and whenever they arrive.
#include "shell/launch_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Links = std::vector<std::string>;

// One step of the page and the later launches: a launch's links that no listener took, the
// page's launch-URL query, or the page registering a new-URL listener; with what the page gets.
struct Step {
  enum Kind { keep, query, listen } kind;
  Links links;                       // keep: the links; listen: what the listener gets
  std::optional<Links> answer = {};  // query: its answer
};

struct Scenario {
  const char* name;
  Links first_launch;
  std::vector<Step> steps;
};

TEST(LaunchLinks, EachLinkReachesThePageOnce) {
  const Scenario scenarios[] = {
      {"launched without links", {}, {{Step::query, {}, std::nullopt}, {Step::listen, {}}}},
      {"the first launch's links answer every query",
       {"a"},
       {{Step::query, {}, Links{"a"}}, {Step::listen, {}}, {Step::query, {}, Links{"a"}}}},
      {"links kept before the page asks join the launch list, in order",
       {"a"},
       {{Step::keep, {"b"}},
        {Step::keep, {"c", "d"}},
        {Step::query, {}, Links{"a", "b", "c", "d"}},
        {Step::listen, {}}}},
      {"a link kept before the query goes there even when the listener comes first",
       {},
       {{Step::keep, {"b"}}, {Step::listen, {}}, {Step::query, {}, Links{"b"}}}},
      {"links kept after the query go to the next listener, once",
       {"a"},
       {{Step::query, {}, Links{"a"}},
        {Step::keep, {"b"}},
        {Step::keep, {"c"}},
        {Step::listen, {"b", "c"}},
        {Step::listen, {}},
        {Step::query, {}, Links{"a"}}}},
      {"a new document's listener gets what arrived between documents",
       {},
       {{Step::query, {}, std::nullopt},
        {Step::listen, {}},
        {Step::keep, {"b"}},
        {Step::query, {}, std::nullopt},
        {Step::listen, {"b"}}}},
  };
  for (const auto& scenario : scenarios) {
    shell::LaunchLinks links(scenario.first_launch);
    int index = 0;
    for (const auto& step : scenario.steps) {
      ++index;
      switch (step.kind) {
        case Step::keep:
          links.keep(step.links);
          break;
        case Step::query:
          EXPECT_EQ(links.launch_urls(), step.answer) << scenario.name << ", step " << index;
          break;
        case Step::listen:
          EXPECT_EQ(links.take_for_listener(), step.links) << scenario.name << ", step " << index;
          break;
      }
    }
  }
}

}  // namespace
