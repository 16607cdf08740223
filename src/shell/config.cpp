/*
 * Reads the shell's JSON configuration into a Config and renders its content security policy as
 * header text. parse_config requires every key it reads. csp_text joins the configured directives
 * and may append a script-src built from a script digest. build_context calls the two in that
 * order.
 */
#include "shell/config.h"

#include <nlohmann/json.hpp>

namespace shell {
namespace {

using nlohmann::json;

// Every window key is required: at() throws for a missing key and get() for a mistyped one, and
// parse_config turns either into its error text.
WindowConfig window_from(const json& w) {
  WindowConfig c;
  c.label = w.at("label").get<std::string>();
  c.url = w.at("url").get<std::string>();
  c.title = w.at("title").get<std::string>();
  c.width = w.at("width").get<int>();
  c.height = w.at("height").get<int>();
  c.min_width = w.at("minWidth").get<int>();
  c.min_height = w.at("minHeight").get<int>();
  c.resizable = w.at("resizable").get<bool>();
  c.decorations = w.at("decorations").get<bool>();
  c.center = w.at("center").get<bool>();
  c.visible = w.at("visible").get<bool>();
  c.focus = w.at("focus").get<bool>();
  c.private_browsing = w.at("privateBrowsing").get<bool>();
  c.zoom_hotkeys = w.at("zoomHotkeys").get<bool>();
  c.drag_drop = w.at("dragDrop").get<bool>();
  return c;
}

}  // namespace

error::Expected<Config, std::string> parse_config(std::string_view text) {
  // nlohmann reports malformed or mistyped configuration by exception; it stays inside here.
  try {
    const json doc = json::parse(text);
    Config c;
    c.product_name = doc.at("productName").get<std::string>();
    c.version = doc.at("version").get<std::string>();
    c.window = window_from(doc.at("window"));
    const json& security = doc.at("security");
    // Each directive is a two-element array, name then list of sources, such as ["img-src",
    // ["'self'", "data:"]].
    for (const auto& d : security.at("csp")) {
      c.csp.emplace_back(d.at(0).get<std::string>(), d.at(1).get<std::vector<std::string>>());
    }
    for (const auto& g : security.at("grants")) {
      c.grants.push_back(Grant{g.at("window").get<std::string>(), g.at("localPageOnly").get<bool>(),
                               g.at("permissions").get<std::vector<std::string>>(),
                               g.at("openerScope").get<std::vector<std::string>>()});
    }
    c.url_schemes = doc.at("urlSchemes").get<std::vector<std::string>>();
    // The identifier is not read here; build_context sets it from the build.
    return c;
  } catch (const json::exception& e) {
    return error::unexpected(std::string("invalid shell configuration: ") + e.what());
  }
}

// Example: directives default-src 'self' and img-src 'self' data: with digest sha256-X give
// "default-src 'self'; img-src 'self' data:; script-src 'self' 'sha256-X'". A directive with no
// sources is its name alone.
std::string csp_text(const Config& config, std::string_view script_digest) {
  std::string out;
  auto add = [&out](std::string_view name, const std::vector<std::string>& sources) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& s : sources) {
      out += ' ';
      out += s;
    }
  };
  for (const auto& [name, sources] : config.csp) add(name, sources);
  if (!script_digest.empty()) {
    add("script-src", {"'self'", "'" + std::string(script_digest) + "'"});
  }
  return out;
}

}  // namespace shell
