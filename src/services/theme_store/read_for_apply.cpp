// The read of a stored theme for the engine. The engine's image-theme script runs for up to 120
// seconds and opens the artwork by its path whenever it gets to it, while a save may exchange the
// theme directory and remove the old tree at any moment. Holding the id's writer lock for the
// whole apply would keep every save of the theme waiting behind the engine; instead the apply reads
// one version of the theme as every read here does (the directory opened once, every file taken
// from it, the read repeated when a writer moved the directory away) and hands the engine a
// private copy of that version's artwork, which no save reaches and which goes with the apply.
// The copies live beside the library, in the application's own data directory: a theme the
// library can read can then always be applied, whatever the system's temporary directory is.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "domain/json_failure.h"
#include "domain/library_layout.h"
#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "io/io.h"
#include "io/io_error.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/theme_dir.h"
#include "services/theme_store/working_folders.h"

namespace services::theme_store {

namespace layout = domain::library_layout;

namespace {

using domain::local_theme::LocalThemeDocument;
using domain::manifest::ThemeManifest;
using Version = std::optional<ThemeForApply>;

constexpr std::string_view kLocalMismatch = "Stored local theme does not match its manifest.";
// How the name of each apply's private directory among the copies begins.
constexpr std::string_view kCopyPrefix = "apply-";

// The engine bridge's test of a theme's file: a regular file, links followed; any failure absent.
bool regular_file_at(int dir, std::string_view name) {
  struct stat info {};
  return ::fstatat(dir, std::string(name).c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
}

// Links followed, failures in the engine bridge's words.
error::Result<std::string> read_file_at(int dir, std::string_view name, std::size_t max_bytes,
                                        std::string_view code) {
  auto text =
      read_stored_text(dir, name, max_bytes, code, FinalLink::Follow, Wording::EngineBridge);
  if (!text) return error::fail(std::move(text).error().reported);
  return std::move(text).value();
}

error::Result<ThemeManifest> read_manifest(int dir, std::string_view theme_id) {
  auto text =
      read_file_at(dir, layout::kManifestFileName, domain::manifest::kMaxStoredManifestBytes,
                   error::code::READ_THEME_FAILED);
  if (!text) return error::fail(std::move(text).error());
  return checked_manifest(*text, theme_id);
}

// The local document of a locally made theme, used as stored once its id and source match; none
// for a downloaded theme.
error::Result<std::optional<LocalThemeDocument>> read_local_document(
    int dir, const ThemeManifest& manifest) {
  if (!regular_file_at(dir, layout::kLocalDocumentFileName)) {
    return std::optional<LocalThemeDocument>();
  }
  auto text = read_file_at(dir, layout::kLocalDocumentFileName,
                           domain::local_theme::kMaxStoredDocumentBytes,
                           error::code::READ_LOCAL_THEME_FAILED);
  if (!text) return error::fail(std::move(text).error());
  auto document = json::from_text<LocalThemeDocument>(*text);
  if (!document) return error::fail(domain::json_failure(document.error()));
  if (document->id != manifest.id || document->source != domain::local_theme::kLocalSource) {
    return error::fail(error::code::LOCAL_THEME_ID_MISMATCH, kLocalMismatch);
  }
  return std::optional<LocalThemeDocument>(std::move(document).value());
}

// A fresh private directory in the folder `place` holding a copy of the artwork file `name` of
// the open theme directory, or nothing when the theme has no such file: io::PrivateDir makes the
// folder, refuses anything but a folder of its parent's mount in its place and removes the copies
// of killed applies. A
// byte copy, not a hard link of the stored file: the engine's scripts may do with the path they are
// given whatever they like, and a link would hand them the library's own file. The copy is not
// flushed to disk: it lives no longer than the apply, and a killed apply's copy is removed by the
// next one.
error::Result<io::PrivateDir> copy_artwork(int dir, const std::string& name,
                                           const std::filesystem::path& place) {
  const auto failed = io::io_error(error::code::READ_THEME_FAILED);
  auto bytes = io::read_stored_file_at<std::string>(dir, name, domain::manifest::kMaxArtworkBytes,
                                                    FinalLink::Follow);
  if (!bytes && bytes.error() != std::errc::no_such_file_or_directory) {
    return error::fail(failed(bytes.error()));
  }
  // The stored theme's own failures keep the system's text alone; the copy's name their place.
  const auto failed_at = [&](const std::error_code& failure, const std::filesystem::path& where) {
    return failed(failure.message() + ": " + io::path_text(where));
  };
  auto copy = io::PrivateDir::make(place, kCopyPrefix);
  if (!copy) return error::fail(failed_at(copy.error(), place));
  if (bytes) {
    const auto file = copy->path() / name;
    io::Fd out(::openat(copy->fd(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.open()) return error::fail(failed_at(io::last_error(), file));
    if (const auto written = io::write_all(out.get(), *bytes)) {
      return error::fail(failed_at(written, file));
    }
    if (!out.close()) return error::fail(failed_at(io::last_error(), file));
  }
  return std::move(copy).value();
}

error::Result<Version> read_version(int dir, std::string_view theme_id,
                                    const std::filesystem::path& copies) {
  if (!regular_file_at(dir, layout::kManifestFileName)) return Version();
  auto manifest = read_manifest(dir, theme_id);
  if (!manifest) return error::fail(std::move(manifest).error());
  auto local = read_local_document(dir, *manifest);
  if (!local) return error::fail(std::move(local).error());
  // The manifest passed its rules, so its type is one of the artwork types.
  const std::string name =
      layout::artwork_file_name(layout::extension_for_mime(manifest->artwork.mime).value_or(""));
  auto copy = copy_artwork(dir, name, copies);
  if (!copy) return error::fail(std::move(copy).error());
  auto artwork = copy->path() / name;
  return Version(ThemeForApply{.manifest = std::move(*manifest),
                               .local = std::move(*local),
                               .copy = std::move(*copy),
                               .artwork = std::move(artwork)});
}

}  // namespace

error::Result<std::optional<ThemeForApply>> read_theme_for_apply(
    const std::filesystem::path& theme_dir, std::string_view theme_id,
    const std::filesystem::path& copies) {
  for (int attempt = 1;; ++attempt) {
    // O_PATH: finding the theme's files needs no right to list the directory.
    const auto open_theme = [&] {
      return io::Fd(::open(theme_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    io::Fd dir = open_theme();
    if (!dir.open() && errno == ENOENT) {
      // A theme hidden by a writer killed in the middle of its commit is put back first.
      restore_cut_commit(theme_dir.parent_path(), theme_id);
      dir = open_theme();
    }
    // A directory that cannot be opened holds no manifest either: the id names a preset.
    if (!dir.open()) return Version();
    auto version = read_version(dir.get(), theme_id, copies);
    if (attempt == kReadAttempts ||
        still_in_place(dir, AT_FDCWD, theme_dir, io::FinalLink::Follow)) {
      return version;
    }
  }
}

}  // namespace services::theme_store
