#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "domain/artwork_bytes.h"
#include "domain/library_layout.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "io/dir.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/theme_dir.h"
#include "services/theme_store/working_folders.h"

namespace services::theme_store {

namespace layout = domain::library_layout;

namespace {

using domain::manifest::ThemeManifest;

// The theme directory of a requested id, opened once for one read.
struct OpenTheme {
  std::filesystem::path path;
  io::Fd fd;

  ThemeDir dir() const { return ThemeDir{fd.get(), path}; }
};

// The id rule before any path is built, then the guards on the library and the theme directory.
error::Result<OpenTheme> open_requested_theme(const std::filesystem::path& app_data_dir,
                                              std::string_view theme_id) {
  if (auto valid = domain::manifest::validate_theme_id(theme_id); !valid) {
    return error::fail(std::move(valid).error());
  }
  const auto library = layout::library_dir(app_data_dir);
  auto theme_dir = library / theme_id;
  if (auto guarded = reject_symlink(library); !guarded) return error::fail(guarded.error());
  // A theme hidden by a writer killed in the middle of its commit is put back first.
  restore_cut_commit(library, theme_id);
  if (auto guarded = reject_symlink(theme_dir); !guarded) return error::fail(guarded.error());
  const auto failed = [](const std::error_code& failure) {
    return error::fail(io::io_error_with_os_number(error::code::READ_THEME_PATH_FAILED, failure));
  };
  const auto parts = io::open_folder_of(theme_dir);
  if (!parts) return failed(parts.error());
  auto fd = io::open_dir_nofollow(parts->folder.get(), parts->name, io::OtherMount::Enter);
  if (!fd) return failed(fd.error());
  return OpenTheme{std::move(theme_dir), std::move(*fd)};
}

// Runs `read` on one version of the theme directory: when a writer moved the directory away
// meanwhile, whatever `read` found is dropped and the read starts over.
template <class Read>
auto read_one_version(const std::filesystem::path& app_data_dir, std::string_view theme_id,
                      const Read& read) -> decltype(read(std::declval<const OpenTheme&>())) {
  for (int attempt = 1;; ++attempt) {
    auto theme = open_requested_theme(app_data_dir, theme_id);
    if (!theme) return error::fail(std::move(theme).error());
    auto result = read(*theme);
    if (attempt == kReadAttempts || still_in_place(theme->fd, AT_FDCWD, theme->path)) {
      return result;
    }
  }
}

// The guard on "manifest.json", then the manifest read, checked and compared with the id.
error::Result<ThemeManifest> read_stored_manifest(const OpenTheme& theme,
                                                  std::string_view theme_id) {
  if (auto guarded = reject_symlink_at(theme.fd.get(), layout::kManifestFileName,
                                       theme.path / layout::kManifestFileName);
      !guarded) {
    return error::fail(guarded.error());
  }
  auto text = theme.dir().read(layout::kManifestFileName, domain::manifest::kMaxStoredManifestBytes,
                               error::code::READ_THEME_FAILED);
  if (!text) return error::fail(std::move(text).error().reported);
  return checked_manifest(*text, theme_id);
}

bool artwork_size_allowed(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_size >= 1 &&
         static_cast<std::uint64_t>(info.st_size) <= domain::manifest::kMaxArtworkBytes;
}

error::CommandError artwork_size_failure() {
  return error::CommandError(error::code::INVALID_THEME_ARTWORK_SIZE,
                             "Installed theme artwork is missing, empty, or too large.");
}

// The artwork file, which must be a regular file of 1 to 16 MiB; what was measured is what is
// read, from one open file.
error::Result<std::vector<std::uint8_t>> read_artwork_file(const OpenTheme& theme,
                                                           const std::string& name) {
  auto bytes = io::read_stored_file_at<std::vector<std::uint8_t>>(
      theme.fd.get(), name, domain::manifest::kMaxArtworkBytes, FinalLink::Refuse);
  if (!bytes) {
    if (io::is_stored_file_fault(bytes.error())) return error::fail(artwork_size_failure());
    // The size rule comes before the read: a socket or an unreadable directory in the artwork's
    // place is no artwork at all, whatever keeps it from being opened.
    struct stat info {};
    if (::fstatat(theme.fd.get(), name.c_str(), &info, 0) != 0) {
      return error::fail(
          io::io_error_with_os_number(error::code::READ_THEME_ARTWORK_FAILED, errno));
    }
    if (!artwork_size_allowed(info)) return error::fail(artwork_size_failure());
    return error::fail(
        io::io_error_with_os_number(error::code::READ_THEME_ARTWORK_FAILED, bytes.error()));
  }
  if (bytes->empty()) return error::fail(artwork_size_failure());
  return std::move(bytes).value();
}

// Every step of the artwork read after the theme directory was opened: the manifest, the guard
// on the artwork file, its size rule, its bytes and the artwork check.
error::Result<InstalledThemeArtwork> read_artwork_in(const OpenTheme& theme,
                                                     std::string_view theme_id) {
  auto manifest = read_stored_manifest(theme, theme_id);
  if (!manifest) return error::fail(std::move(manifest).error());
  const auto& artwork = manifest->artwork;
  const auto extension = layout::extension_for_mime(artwork.mime);
  if (!extension)
    return error::fail(error::code::UNSUPPORTED_IMAGE_TYPE, "Unsupported theme artwork type.");
  const std::string name = layout::artwork_file_name(*extension);
  if (auto guarded = reject_symlink_at(theme.fd.get(), name, theme.path / name); !guarded) {
    return error::fail(guarded.error());
  }
  auto bytes = read_artwork_file(theme, name);
  if (!bytes) return error::fail(std::move(bytes).error());
  if (auto checked = domain::manifest::validate_artwork_bytes(*bytes, artwork); !checked) {
    return error::fail(std::move(checked).error());
  }
  return InstalledThemeArtwork{.mime = artwork.mime, .bytes = std::move(*bytes)};
}

}  // namespace

error::Result<InstalledThemeArtwork> read_installed_theme_artwork(
    const std::filesystem::path& app_data_dir, std::string_view theme_id) {
  return read_one_version(app_data_dir, theme_id,
                          [&](const OpenTheme& theme) { return read_artwork_in(theme, theme_id); });
}

error::Result<EditableInstalledTheme> read_installed_theme_for_edit(
    const std::filesystem::path& app_data_dir, std::string_view theme_id) {
  return read_one_version(app_data_dir, theme_id,
                          [&](const OpenTheme& theme) -> error::Result<EditableInstalledTheme> {
                            auto manifest = read_stored_manifest(theme, theme_id);
                            if (!manifest) return error::fail(std::move(manifest).error());
                            auto summary = summary_in(theme.dir(), *manifest);
                            if (!summary) return error::fail(std::move(summary).error().reported);
                            auto draft = read_local_draft_in(theme.dir(), *manifest);
                            if (!draft) return error::fail(std::move(draft).error().reported);
                            // The artwork read with all of its steps, from the same version of the
                            // directory.
                            auto artwork = read_artwork_in(theme, theme_id);
                            if (!artwork) return error::fail(std::move(artwork).error());
                            const auto& art = manifest->art;
                            return EditableInstalledTheme{
                                .summary = std::move(*summary),
                                .localDraft = std::move(*draft),
                                .focusX = art.focusX,
                                .focusY = art.focusY,
                                .portraitFocusX = art.portraitFocusX,
                                .portraitFocusY = art.portraitFocusY,
                                .safeArea = std::string(domain::manifest::to_text(art.safeArea)),
                                .mime = std::move(artwork->mime),
                                .bytes = std::move(artwork->bytes),
                            };
                          });
}

}  // namespace services::theme_store
