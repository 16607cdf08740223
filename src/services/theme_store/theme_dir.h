// One version of a theme directory: opened once, every file of one read taken from it, and the
// read repeated when a writer moved the directory away meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "io/io.h"
#include "services/theme_store/records.h"

namespace services::theme_store {

// An open theme directory and the path that messages name.
struct ThemeDir {
  int fd;
  const std::filesystem::path& shown;
  // Set when a file of the theme was refused as no file of its kind (too large, not a regular
  // file: a directory, a FIFO, a device; a symbolic link in its place).
  mutable bool refused = false;

  // Reads `file` of this directory; any failure as `code` with its text.
  error::Result<std::string> read(std::string_view file, std::size_t max_bytes,
                                  std::string_view code,
                                  io::FinalLink link = io::FinalLink::Refuse) const;
};

// Opens the directory `name` (resolved against `at`) itself, not a symbolic link in its place;
// the errno of the failure otherwise.
error::Expected<io::Fd, int> open_theme_dir(int at, const std::filesystem::path& name);

// True while `name` (resolved against `at`, a final link followed only with FinalLink::Follow)
// still names the open directory `dir`. A commit that moved the directory away removes its files
// next, so a read of it that overlapped the removal may have found files missing from a theme
// that was whole: such a read is repeated.
bool still_in_place(const io::Fd& dir, int at, const std::filesystem::path& name,
                    io::FinalLink link = io::FinalLink::Refuse);

// How often a read is repeated for writers that keep moving the directory away; the last one
// stands whatever it found.
inline constexpr int kReadAttempts = 16;

// A stored "manifest.json" as read: decoded, checked by its rules, and its id that of the
// directory it stands in (THEME_ID_MISMATCH otherwise). Every read of a stored theme checks it so.
error::Result<domain::manifest::ThemeManifest> checked_manifest(std::string_view text,
                                                                std::string_view theme_id);

// The summary and the local draft of an open theme directory.
error::Result<InstalledThemeSummary> summary_in(const ThemeDir& dir,
                                                const domain::manifest::ThemeManifest& manifest);
error::Result<std::optional<domain::local_theme::LocalThemeDraft>> read_local_draft_in(
    const ThemeDir& dir, const domain::manifest::ThemeManifest& manifest);

}  // namespace services::theme_store
