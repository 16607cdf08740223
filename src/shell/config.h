// The shell configuration fixed at build time: product, window, content security policy, grant.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/expected.h"

namespace shell {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool center = true;
  bool visible = true;
  bool focus = true;
  bool private_browsing = false;
  bool zoom_hotkeys = false;
  bool drag_drop = true;
};

// What a window's page may call of the shell's own commands.
struct Grant {
  std::string window;
  bool local_page_only = true;
  std::vector<std::string> permissions;
  std::vector<std::string> opener_scope;
};

using CspDirective = std::pair<std::string, std::vector<std::string>>;

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;  // config/identifier, shared with the library
  WindowConfig window;
  std::vector<CspDirective> csp;
  std::vector<Grant> grants;
  std::vector<std::string> url_schemes;
};

error::Expected<Config, std::string> parse_config(std::string_view text);

// The policy text, directives joined with "; ". A non-empty script digest ("sha256-...") adds a
// `script-src` directive with 'self' and that digest, as sent with the page's document.
std::string csp_text(const Config& config, std::string_view script_digest = {});

}  // namespace shell
