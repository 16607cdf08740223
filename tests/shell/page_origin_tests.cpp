// The window's trust boundary: the application's own page and the navigations the window follows.
#include "shell/page_origin.h"

#include <gtest/gtest.h>

namespace {

using shell::NavigationKind;

// Only the exact scheme and host followed by a path beginning with "/" count as the own page. An
// upper-case spelling, a port, user information, a longer host, or the bare origin without a slash
// are all refused.
TEST(PageOrigin, OnlyAddressesUnderTheOwnOriginAreTheOwnPage) {
  const std::pair<const char*, bool> cases[] = {
      {"kestro://localhost/", true},
      {"kestro://localhost/index.html", true},
      {"kestro://localhost/index.html#studio", true},
      {"kestro://localhost", false},
      {"kestro://localhost.example/", false},
      {"kestro://localhost:8080/", false},
      {"kestro://localhost@elsewhere.example/", false},
      {"kestro://user@localhost/", false},
      {"kestro://elsewhere/", false},
      {"KESTRO://LOCALHOST/", false},
      {"https://localhost/", false},
      {"http://127.0.0.1:8080/", false},
      {"data:text/html,<p>x</p>", false},
      {"about:blank", false},
      {"", false},
  };
  // Streaming uri names the address whose answer differed.
  for (const auto& [uri, own] : cases) EXPECT_EQ(shell::is_own_page(uri), own) << uri;
}

// In-window navigations are followed only to own-page addresses, and a blob: address that carries
// the own origin inside it is refused. New-window navigations are never followed, not even to the
// own page.
TEST(PageOrigin, TheWindowFollowsOnlyNavigationsWithinTheOwnPage) {
  struct Case {
    NavigationKind kind;
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {NavigationKind::in_window, "kestro://localhost/index.html", true},
      {NavigationKind::in_window, "https://kestrotheme.site/", false},
      {NavigationKind::in_window, "file:///etc/passwd", false},
      {NavigationKind::in_window, "blob:kestro://localhost/1234", false},
      {NavigationKind::new_window, "kestro://localhost/index.html", false},
      {NavigationKind::new_window, "https://kestrotheme.site/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::allows_navigation(c.kind, c.uri), c.allowed) << c.uri;
  }
}

}  // namespace
