// The window's trust boundary: which addresses are the application's own page, and which
// navigations the window follows.
#pragma once

#include <string_view>

namespace shell {

// Every document of the application's page lives under this origin.
inline constexpr std::string_view kPageOrigin = "kestro://localhost";

// True for an address under "kestro://localhost/" exactly: no user, no port, no other host.
bool is_own_page(std::string_view uri);

enum class NavigationKind {
  in_window,   // the window's own document (script, link, form, drop, reload)
  new_window,  // a navigation that asks for a window of its own
};

// Whether the window may follow a navigation to `uri`: only within the application's own page,
// and never into a new window.
bool allows_navigation(NavigationKind kind, std::string_view uri);

}  // namespace shell
