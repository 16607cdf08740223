// The theme library on disk: installing, listing, saving local themes and reading stored themes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "services/theme_store/managed_paths.h"    // IWYU pragma: export (reject_symlink)
#include "services/theme_store/records.h"          // IWYU pragma: export
#include "services/theme_store/writer_deadline.h"  // IWYU pragma: export

namespace services::theme_store {

// Every operation takes the per-user application data directory first; the library lives in its
// "themes" directory. All of them are blocking file work.

// Stores a downloaded theme whose manifest and artwork are checked once more here. Waits for
// another writer of the id (an install or a local save) at most until `lock_deadline`, then fails
// with CREATE_THEME_STAGING_FAILED "Another save of this theme is still in progress." before
// anything is staged.
error::Result<InstalledTheme> install_verified_theme(
    const std::filesystem::path& app_data_dir, const domain::manifest::ThemeManifest& manifest,
    std::span<const std::uint8_t> artwork, WriterDeadline lock_deadline = writer_deadline());

// Every stored theme, all or nothing, in installed theme order (names by UTF-8 bytes, stable).
// Only a theme holding a file that is no file of its kind (too large for any valid one, a
// directory, a FIFO, a device) is left out, so that one planted file cannot hide the whole
// library; so is an entry that vanished since the library listed it.
error::Result<std::vector<InstalledThemeSummary>> list_installed_themes(
    const std::filesystem::path& app_data_dir);

// The library row of one theme directory whose manifest has been read and checked.
error::Result<InstalledThemeSummary> installed_theme_summary(
    const std::filesystem::path& theme_dir, const domain::manifest::ThemeManifest& manifest);

// The draft of a local theme, or none for a web theme (no "theme.json").
error::Result<std::optional<domain::local_theme::LocalThemeDraft>> read_local_draft(
    const std::filesystem::path& theme_dir, const domain::manifest::ThemeManifest& manifest);

// Stores a theme made in the studio: a new one, or the next revision of a local theme. Waits for
// another writer of the id as the install does.
error::Result<SavedLocalTheme> save_local_theme(const std::filesystem::path& app_data_dir,
                                                const domain::local_theme::LocalThemeDraft& draft,
                                                std::span<const std::uint8_t> image,
                                                WriterDeadline lock_deadline = writer_deadline());

// The stored artwork of `theme_id`, with every check of the stored theme repeated.
error::Result<InstalledThemeArtwork> read_installed_theme_artwork(
    const std::filesystem::path& app_data_dir, std::string_view theme_id);

// Everything the studio needs to edit the stored theme `theme_id`.
error::Result<EditableInstalledTheme> read_installed_theme_for_edit(
    const std::filesystem::path& app_data_dir, std::string_view theme_id);

}  // namespace services::theme_store
