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
#include "io/private_dir.h"
#include "services/theme_store/managed_paths.h"  // IWYU pragma: export (reject_symlink)
#include "services/theme_store/records.h"        // IWYU pragma: export
#include "services/theme_store/writer_wait.h"    // IWYU pragma: export

namespace services::theme_store {

// Every operation takes the per-user application data directory first; the library lives in its
// "themes" directory. All of them are blocking file work. Each first puts back a theme that a
// writer killed in the middle of its commit left under its backup name, and the install and the
// local save remove the working folders of writers that are gone (services/theme_store/README.md).

// Stores a downloaded theme whose manifest and artwork are checked once more here. Waits for
// another writer of the id (an install or a local save) as `lock_wait` says, and when one holder
// keeps the lock for its bound fails with CREATE_THEME_STAGING_FAILED "Another save of this theme
// is still in progress." before anything is staged.
error::Result<InstalledTheme> install_verified_theme(
    const std::filesystem::path& app_data_dir, const domain::manifest::ThemeManifest& manifest,
    std::span<const std::uint8_t> artwork, WriterWait lock_wait = {});

// Every stored theme, all or nothing, in installed theme order (names by UTF-8 bytes, stable).
// Only a theme holding a file that is no file of its kind (too large for any valid one, a
// directory, a FIFO, a device, a symbolic link in place of "manifest.json" or of a "theme.json"
// that it leads to) is left out, so that one planted file cannot hide the whole library; so is an
// entry that vanished since the library listed it. A "theme.json" link that leads nowhere counts
// as absent.
error::Result<std::vector<InstalledThemeSummary>> list_installed_themes(
    const std::filesystem::path& app_data_dir);

// Stores a theme made in the studio: a new one, or the next revision of a local theme. Waits for
// another writer of the id as the install does.
error::Result<SavedLocalTheme> save_local_theme(const std::filesystem::path& app_data_dir,
                                                const domain::local_theme::LocalThemeDraft& draft,
                                                std::span<const std::uint8_t> image,
                                                WriterWait lock_wait = {});

// The stored artwork of `theme_id`, with every check of the stored theme repeated.
error::Result<InstalledThemeArtwork> read_installed_theme_artwork(
    const std::filesystem::path& app_data_dir, std::string_view theme_id);

// Everything the studio needs to edit the stored theme `theme_id`.
error::Result<EditableInstalledTheme> read_installed_theme_for_edit(
    const std::filesystem::path& app_data_dir, std::string_view theme_id);

// One version of a stored theme as the engine applies it: the manifest and, for a locally made
// theme, the local document of that version, and a private copy of its artwork that no save can
// change while the engine's scripts read it. The copy goes with the record.
struct ThemeForApply {
  domain::manifest::ThemeManifest manifest;
  std::optional<domain::local_theme::LocalThemeDocument> local;
  io::PrivateDir copy;
  std::filesystem::path artwork;  // "background.<extension>" in `copy`; absent when the theme has
                                  // no artwork file, which the engine then reports itself
};

// The theme in `theme_dir` (the library's directory of the already checked `theme_id`, links
// followed as the engine bridge follows them) read for an apply, or none when its
// "manifest.json" is no regular file (a preset's id). The artwork's copy is made in a fresh
// directory in the folder `copies` (io::PrivateDir: made when missing, a link, a mount or anything
// else in its place refused), after the copies of killed applies there are removed. Failures:
// READ_THEME_FAILED (a copy that cannot be made names its place),
// INVALID_MANIFEST_JSON, the manifest's rules, THEME_ID_MISMATCH, READ_LOCAL_THEME_FAILED,
// LOCAL_THEME_ID_MISMATCH, each with the engine bridge's wording (io/io_error.h).
error::Result<std::optional<ThemeForApply>> read_theme_for_apply(
    const std::filesystem::path& theme_dir, std::string_view theme_id,
    const std::filesystem::path& copies);

}  // namespace services::theme_store
