// The theme commands: the theme library's operations as IPC command bodies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"
#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "services/theme_store/records.h"

namespace commands::themes {

// Reads and validates a manifest given as JSON text; answered with the manifest.
error::Result<domain::manifest::ThemeManifest> validate_theme_manifest(std::string json);

// Validates a decoded manifest, then checks `bytes` against its artwork; answered with null.
error::Result<error::Unit> validate_theme_artwork(domain::manifest::ThemeManifest manifest,
                                                  std::vector<std::uint8_t> bytes);

// The theme library's operations, each handed to the blocking pool with the per-user application
// data directory ("APP_DATA_PATH_FAILED" with the path service's text when there is none).
void list_installed_themes(const Context& context,
                           Done<std::vector<services::theme_store::InstalledThemeSummary>> done);
void read_installed_theme_artwork(const Context& context, std::string theme_id,
                                  Done<services::theme_store::InstalledThemeArtwork> done);
void read_installed_theme_for_edit(const Context& context, std::string theme_id,
                                   Done<services::theme_store::EditableInstalledTheme> done);
void save_local_theme(const Context& context, domain::local_theme::LocalThemeDraft draft,
                      std::vector<std::uint8_t> image_bytes,
                      Done<services::theme_store::SavedLocalTheme> done);

// The per-user application data directory from the shell's path service.
error::Result<std::filesystem::path> app_data_dir(const Context& context);

}  // namespace commands::themes
