// The theme commands: the theme library's operations as IPC command bodies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "services/theme_store/records.h"
#include "services/theme_store/writer_wait.h"

namespace commands::themes {

// Reads and validates a manifest given as JSON text; answered with the manifest.
error::Result<domain::manifest::ThemeManifest> validate_theme_manifest(std::string json);

// Validates a decoded manifest, then checks `bytes` against its artwork; answered with null.
error::Result<error::Unit> validate_theme_artwork(domain::manifest::ThemeManifest manifest,
                                                  std::vector<std::uint8_t> bytes);

// Byte limits of the two downloads of an import, inclusive.
inline constexpr std::uint64_t kManifestByteLimit = domain::manifest::kMaxManifestBytes;
inline constexpr std::uint64_t kArtworkByteLimit = 16'777'216;

// The size-limited HTTPS download: hands `done` the body of `url`, 1 to `limit` bytes, or the
// download's failure; never blocks the calling thread.
using Download =
    std::function<void(std::string url, std::uint64_t limit, Done<std::vector<std::uint8_t>> done)>;

// A downloaded manifest body: UTF-8 text (INVALID_MANIFEST_ENCODING with the decoder's
// description), a valid manifest, and the id the theme link named.
error::Result<domain::manifest::ThemeManifest> manifest_from_download(
    std::span<const std::uint8_t> body, std::string_view expected_theme_id);

// The size-limited HTTPS download over the context's network.
Download network_download(const Context& context);

// Downloads and checks the manifest that a theme link names.
void fetch_theme_manifest(const Context& context, std::string source_url,
                          std::string expected_theme_id,
                          Done<domain::manifest::ThemeManifest> done);
void fetch_theme_manifest_with(const Download& download, std::string source_url,
                               std::string expected_theme_id,
                               Done<domain::manifest::ThemeManifest> done);

// Fetches the manifest anew, downloads and checks its artwork on the worker, then installs the
// theme as a blocking job.
void install_remote_theme(const Context& context, std::string source_url,
                          std::string expected_theme_id,
                          Done<services::theme_store::InstalledTheme> done);
void install_remote_theme_with(const Context& context, const Download& download,
                               std::string source_url, std::string expected_theme_id,
                               Done<services::theme_store::InstalledTheme> done);

// The theme library's operations, each handed to the blocking pool with the per-user application
// data directory (APP_DATA_PATH_FAILED with the path service's text when there is none).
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

// How a writer called now waits for its theme's lock: asked at the call, so that a holder that
// keeps the lock while the writer is queued counts against it too, with the context's bound.
services::theme_store::WriterWait writer_wait(const Context& context);

}  // namespace commands::themes
