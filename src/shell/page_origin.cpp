/*
 * Decides which addresses count as the application's own page and which navigations are allowed.
 */
#include "shell/page_origin.h"

namespace shell {

bool is_own_page(std::string_view uri) {
  // The origin must be followed by '/', so kPageOrigin + "/index.html" passes while the bare
  // origin does not.
  return uri.size() > kPageOrigin.size() && uri.starts_with(kPageOrigin) &&
         uri[kPageOrigin.size()] == '/';
}

bool allows_navigation(NavigationKind kind, std::string_view uri) {
  return kind == NavigationKind::in_window && is_own_page(uri);
}

}  // namespace shell
