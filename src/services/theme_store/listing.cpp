#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "domain/json_failure.h"
#include "domain/library_layout.h"
#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "io/dir.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/library_dir.h"
#include "services/theme_store/theme_dir.h"
#include "services/theme_store/working_folders.h"

namespace services::theme_store {

namespace layout = domain::library_layout;

namespace {

using domain::local_theme::LocalThemeDocument;
using domain::local_theme::LocalThemeDraft;
using domain::manifest::ThemeManifest;

bool document_matches(const LocalThemeDocument& document, const ThemeManifest& manifest) {
  return document.schemaVersion == 1 && document.id == manifest.id &&
         document.name == manifest.name && document.source == domain::local_theme::kLocalSource &&
         document.artwork.mime == manifest.artwork.mime &&
         document.artwork.bytes == manifest.artwork.bytes &&
         document.artwork.sha256 == manifest.artwork.sha256;
}

// The entry's own type without following a link; DT_UNKNOWN (XFS without ftype, NFS, some FUSE
// file systems) asks the file system. An entry gone since the library yielded it is no directory
// of the library any more.
error::Result<bool> is_plain_directory(int dir_fd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info {};
  if (::fstatat(dir_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return error::fail(io::io_error_with_os_number(error::code::READ_THEME_PATH_FAILED, errno));
  }
  return S_ISDIR(info.st_mode);
}

// One listed theme read from one version of its directory; none leaves it out of the listing.
error::Result<std::optional<InstalledThemeSummary>> listed_theme(int library_fd,
                                                                 const std::filesystem::path& entry,
                                                                 const std::filesystem::path& shown,
                                                                 const std::string& name) {
  using Row = std::optional<InstalledThemeSummary>;
  for (int attempt = 1;; ++attempt) {
    auto dir = io::open_dir_nofollow(library_fd, entry.native(), io::OtherMount::Enter);
    if (!dir) {
      // Gone, or no longer a directory, since the library yielded it: as if it had not been there.
      if (dir.error() == std::errc::no_such_file_or_directory ||
          dir.error() == std::errc::not_a_directory) {
        return Row();
      }
      return error::fail(io::io_error_with_os_number(error::code::READ_THEME_FAILED, dir.error()));
    }
    const ThemeDir theme{dir->get(), shown};
    auto summary = [&]() -> ThemeResult<InstalledThemeSummary> {
      // Followed when it is a link (the entry itself was no link).
      auto text = theme.read(layout::kManifestFileName, domain::manifest::kMaxStoredManifestBytes,
                             error::code::READ_THEME_FAILED, FinalLink::Follow);
      if (!text) return error::unexpected(std::move(text).error());
      auto manifest = checked_manifest(*text, name);
      if (!manifest) return fail_nothing_out_of_place(std::move(manifest).error());
      return summary_in(theme, *manifest);
    }();
    if (attempt < kReadAttempts && !still_in_place(*dir, library_fd, entry)) continue;
    if (summary) return Row(std::move(*summary));
    // A file planted in a theme (endless, huge, a directory, a FIFO, a device, a link) fails
    // only that theme; the rest of the library still lists. A file simply missing, or one with
    // a wrong content, fails the listing.
    if (summary.error().fault != FileFault::None) return Row();
    return error::fail(std::move(summary).error().reported);
  }
}

}  // namespace

ThemeResult<std::optional<LocalThemeDraft>> read_local_draft_in(const ThemeDir& dir,
                                                                const ThemeManifest& manifest) {
  const std::filesystem::path file(layout::kLocalDocumentFileName);
  // The existence test (links followed, any failure absent) and the guard in one look where the
  // file is no link: only a link needs the second, following look.
  struct stat info {};
  if (::fstatat(dir.fd, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::optional<LocalThemeDraft>();
  }
  if (S_ISLNK(info.st_mode)) {
    if (::fstatat(dir.fd, file.c_str(), &info, 0) != 0) return std::optional<LocalThemeDraft>();
    return error::unexpected(ThemeFailure(
        error::CommandError(
            error::code::THEME_SYMLINK_FORBIDDEN,
            "Managed theme path cannot be a symlink: " + io::path_text(dir.shown / file)),
        FileFault::Link));
  }
  auto text = dir.read(layout::kLocalDocumentFileName, domain::local_theme::kMaxStoredDocumentBytes,
                       error::code::READ_LOCAL_THEME_FAILED);
  if (!text) return error::unexpected(std::move(text).error());
  auto document = json::from_text<LocalThemeDocument>(*text);
  if (!document) return fail_nothing_out_of_place(domain::json_failure(document.error()));
  if (!document_matches(*document, manifest)) {
    return fail_nothing_out_of_place(
        error::CommandError(error::code::LOCAL_THEME_ID_MISMATCH,
                            "Stored local theme metadata does not match its manifest."));
  }
  LocalThemeDraft draft = domain::local_theme::draft_from_document(*document);
  if (auto valid = draft.validate(); !valid)
    return fail_nothing_out_of_place(std::move(valid).error());
  return std::optional<LocalThemeDraft>(std::move(draft));
}

ThemeResult<InstalledThemeSummary> summary_in(const ThemeDir& dir, const ThemeManifest& manifest) {
  auto draft = read_local_draft_in(dir, manifest);
  if (!draft) return error::unexpected(std::move(draft).error());
  struct stat info {};
  if (::fstat(dir.fd, &info) != 0) {
    return fail_nothing_out_of_place(
        io::io_error_with_os_number(error::code::READ_THEME_PATH_FAILED, errno));
  }
  return InstalledThemeSummary{
      .id = manifest.id,
      .name = manifest.name,
      .appearance = std::string(domain::manifest::to_text(manifest.appearance)),
      .artworkSha256 = manifest.artwork.sha256,
      .source = *draft ? std::string(domain::local_theme::kLocalSource) : std::string("web"),
      .revision = *draft ? (*draft)->revision : 1u,
      .modifiedAt = io::modified_millis(info.st_mtim),
  };
}

error::Result<std::vector<InstalledThemeSummary>> list_installed_themes(
    const std::filesystem::path& app_data_dir) {
  const auto library = layout::library_dir(app_data_dir);
  std::vector<InstalledThemeSummary> themes;
  if (!io::path_exists(library)) return themes;
  if (auto guarded = reject_symlink(library); !guarded) return error::fail(guarded.error());

  // Opened without following a link: the library cannot be swapped for a link between its guard
  // and its opening.
  const auto library_dir = open_library(library);
  if (!library_dir) {
    return error::fail(
        io::io_error_with_os_number(error::code::READ_THEME_DIRECTORY_FAILED, library_dir.error()));
  }
  // A theme listed before a writer was killed in the middle of its commit is listed after it.
  restore_cut_commits(*library_dir);
  const io::DirStream dir = io::list_dir(library_dir->fd.get());
  if (!dir) {
    return error::fail(
        io::io_error_with_os_number(error::code::READ_THEME_DIRECTORY_FAILED, errno));
  }
  const int fd = ::dirfd(dir.get());

  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        return error::fail(
            io::io_error_with_os_number(error::code::READ_THEME_DIRECTORY_FAILED, errno));
      }
      break;
    }
    const std::string_view raw_name = entry->d_name;
    // Hidden names (".", "..", working directories that writers create and remove all the time,
    // lock files) are skipped before anything is asked of them.
    if (raw_name.starts_with('.')) continue;
    auto is_dir = is_plain_directory(fd, *entry);
    if (!is_dir) return error::fail(std::move(is_dir).error());
    if (!*is_dir) continue;
    const std::string name = io::path_text(std::filesystem::path(raw_name));

    auto row = listed_theme(fd, std::filesystem::path(raw_name), library / raw_name, name);
    if (!row) return error::fail(std::move(row).error());
    if (*row) themes.push_back(std::move(**row));
  }

  // std::string compares as unsigned bytes, which is UTF-8 code point order.
  std::stable_sort(themes.begin(), themes.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  return themes;
}

}  // namespace services::theme_store
