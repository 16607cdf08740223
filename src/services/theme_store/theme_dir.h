// One version of a theme directory: opened once, every file of one read taken from it, and the
// read repeated when a writer moved the directory away meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "io/io.h"
#include "services/theme_store/records.h"

namespace services::theme_store {

// What a failed read of a theme found in the place of the file at fault.
enum class FileFault {
  None,      // nothing out of place: the file is missing or unreadable, its content is wrong, or
             // the read failed for a reason of its own (no descriptor or memory left, the disk)
  NotAFile,  // no file of its kind: too large, a directory, a FIFO, a device, a socket
  Link,      // a symbolic link that the read refuses, or whose target is missing, loops, lies
             // behind a non-folder, has a name too long, may not be read, or is no regular file
};

// A failed read of a theme: the failure that the caller reports, and what the read found. A
// failure of a check on the content becomes one with nothing out of place.
struct ThemeFailure {
  explicit ThemeFailure(error::CommandError failure, FileFault found = FileFault::None)
      : reported(std::move(failure)), fault(found) {}

  error::CommandError reported;
  FileFault fault;
};

template <class T>
using ThemeResult = error::Expected<T, ThemeFailure>;

// A failed read of a theme with nothing out of place: a check on the content failed, or a look at
// the directory itself.
inline error::Unexpected<ThemeFailure> fail_nothing_out_of_place(error::CommandError failure) {
  return error::unexpected(ThemeFailure(std::move(failure)));
}

// How a failed read is worded (io/io_error.h): the theme library's own words add the error's
// number, the engine bridge's give the system's text alone.
enum class Wording { Library, EngineBridge };

// Reads the stored file `file` (resolved against the open directory `dir_fd`, or AT_FDCWD) whole
// through the one reader of stored files (io/io.h); any failure as `code` with its text in
// `wording`, and what the read found in the file's place.
ThemeResult<std::string> read_stored_text(int dir_fd, const std::filesystem::path& file,
                                          std::size_t max_bytes, std::string_view code,
                                          io::FinalLink link, Wording wording);

// An open theme directory and the path that messages name.
struct ThemeDir {
  int fd;
  const std::filesystem::path& shown;

  // Reads `file` of this directory in the theme library's words.
  ThemeResult<std::string> read(std::string_view file, std::size_t max_bytes, std::string_view code,
                                io::FinalLink link = io::FinalLink::Refuse) const {
    return read_stored_text(fd, file, max_bytes, code, link, Wording::Library);
  }
};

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
ThemeResult<InstalledThemeSummary> summary_in(const ThemeDir& dir,
                                              const domain::manifest::ThemeManifest& manifest);
ThemeResult<std::optional<domain::local_theme::LocalThemeDraft>> read_local_draft_in(
    const ThemeDir& dir, const domain::manifest::ThemeManifest& manifest);

}  // namespace services::theme_store
