/*
 * Builds the application's command table, which the dispatcher searches by exact name for each IPC
 * request. Each row fixes a name, its JSON argument keys in decoding order and a body. The task
 * rows run on a runtime worker and answer through Done, while the two at-once rows are decoded and
 * answered on the calling thread.
 */
#include "commands/command_table.h"

#include <cstdint>
#include <string>
#include <vector>

#include "commands/engine.h"
#include "commands/themes.h"
#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "services/theme_store/records.h"

namespace commands {

// Each row: task<Result, Args...>(name, {keys...}, body) for a command that runs as a
// task, at_once<Result, Args...>(name, {keys...}, body) for one answered at once.
CommandTable command_table() {
  namespace ts = services::theme_store;
  using domain::local_theme::LocalThemeDraft;
  using domain::manifest::ThemeManifest;
  using Bytes = std::vector<std::uint8_t>;
  // Lookup takes the first row whose name matches, so a second row with the same name would never
  // be reached; row order otherwise has no effect.
  CommandTable table;
  table.push_back(task<ThemeManifest, std::string, std::string>(
      "fetch_theme_manifest", {"sourceUrl", "expectedThemeId"}, &themes::fetch_theme_manifest));
  table.push_back(task<ts::InstalledTheme, std::string, std::string>(
      "install_remote_theme", {"sourceUrl", "expectedThemeId"}, &themes::install_remote_theme));
  // With no keys the payload is never parsed, so the call is accepted whatever it carries, a raw
  // byte payload included.
  table.push_back(task<std::vector<ts::InstalledThemeSummary>>("list_installed_themes", {},
                                                               &themes::list_installed_themes));
  table.push_back(task<ts::InstalledThemeArtwork, std::string>(
      "read_installed_theme_artwork", {"themeId"}, &themes::read_installed_theme_artwork));
  table.push_back(task<ts::EditableInstalledTheme, std::string>(
      "read_installed_theme_for_edit", {"themeId"}, &themes::read_installed_theme_for_edit));
  // imageBytes is decoded from the JSON arguments. A call whose whole payload is raw bytes is
  // refused at the first key, draft, before either argument is read.
  table.push_back(task<ts::SavedLocalTheme, LocalThemeDraft, Bytes>(
      "save_local_theme", {"draft", "imageBytes"}, &themes::save_local_theme));
  table.push_back(at_once<ThemeManifest, std::string>("validate_theme_manifest", {"json"},
                                                      &themes::validate_theme_manifest));
  table.push_back(at_once<error::Unit, ThemeManifest, Bytes>(
      "validate_theme_artwork", {"manifest", "bytes"}, &themes::validate_theme_artwork));
  table.push_back(task<platform::EngineStatus>("engine_status", {}, &engine::engine_status));
  table.push_back(task<platform::EngineOperation>("install_engine", {}, &engine::install_engine));
  table.push_back(task<platform::EngineOperation, std::string, bool>(
      "apply_installed_theme", {"themeId", "restartConfirmed"}, &engine::apply_installed_theme));
  table.push_back(task<platform::EngineOperation, bool>(
      "restore_official_appearance", {"restartConfirmed"}, &engine::restore_official_appearance));
  return table;
}

}  // namespace commands
