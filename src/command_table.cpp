/*
 * Builds, in namespace lib, a command table of six rows: the two at-once checks of a theme
 * manifest and its artwork, and the four engine tasks of status, install, apply and restore. Each
 * row pairs an IPC name with its argument keys and the body that runs it.
 */
#include "command_table.h"

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/engine.h"
#include "commands/themes.h"
#include "domain/manifest_json.h"

namespace lib {

// Each row: commands::task<Result, Args...>(name, {keys...}, body) for a command that runs as a
// task, commands::at_once<Result, Args...>(name, {keys...}, body) for one answered at once.
CommandTable command_table() {
  using domain::manifest::ThemeManifest;
  CommandTable table;
  table.push_back(commands::at_once<ThemeManifest, std::string>(
      "validate_theme_manifest", {"json"}, &commands::themes::validate_theme_manifest));
  table.push_back(commands::at_once<error::Unit, ThemeManifest, std::vector<std::uint8_t>>(
      "validate_theme_artwork", {"manifest", "bytes"}, &commands::themes::validate_theme_artwork));
  table.push_back(commands::task<platform::EngineStatus>("engine_status", {},
                                                         &commands::engine::engine_status));
  table.push_back(commands::task<platform::EngineOperation>("install_engine", {},
                                                            &commands::engine::install_engine));
  // Keys match the template's argument types by position: for apply_installed_theme, themeId
  // decodes as the std::string and restartConfirmed as the bool.
  table.push_back(commands::task<platform::EngineOperation, std::string, bool>(
      "apply_installed_theme", {"themeId", "restartConfirmed"},
      &commands::engine::apply_installed_theme));
  table.push_back(commands::task<platform::EngineOperation, bool>(
      "restore_official_appearance", {"restartConfirmed"},
      &commands::engine::restore_official_appearance));
  return table;
}

}  // namespace lib
