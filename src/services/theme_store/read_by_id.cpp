#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "domain/manifest_json.h"
#include "json/json.h"
#include "security/image_policy.h"
#include "services/theme_store.h"
#include "services/theme_store/layout.h"

namespace services::theme_store {

namespace {

using domain::manifest::ThemeManifest;

struct StoredTheme {
  std::filesystem::path dir;
  ThemeManifest manifest;
};

// The id rule before any path is built, the guards down to "manifest.json", then the manifest
// read, checked and compared with the id.
error::Result<StoredTheme> read_stored_manifest(const std::filesystem::path& app_data_dir,
                                                std::string_view theme_id) {
  if (auto valid = domain::manifest::validate_theme_id(theme_id); !valid) {
    return error::fail(std::move(valid).error());
  }
  const auto library = library_dir(app_data_dir);
  const auto theme_dir = library / theme_id;
  const auto manifest_file = theme_dir / kManifestFileName;
  for (const auto* path : {&library, &theme_dir, &manifest_file}) {
    if (auto guarded = reject_symlink(*path); !guarded) return error::fail(guarded.error());
  }
  auto text = read_text_file(manifest_file, "READ_THEME_FAILED");
  if (!text) return error::fail(std::move(text).error());
  auto manifest = ThemeManifest::parse_and_validate(*text);
  if (!manifest) return error::fail(std::move(manifest).error());
  if (manifest->id != theme_id) {
    return error::fail("THEME_ID_MISMATCH", "Stored theme ID does not match its directory.");
  }
  return StoredTheme{theme_dir, std::move(*manifest)};
}

// The artwork file, which must be a regular file of 1 to 16 MiB. Its metadata and its bytes come
// from one open file, so what was measured is what is read; O_NONBLOCK keeps a FIFO planted in
// its place from stalling the read.
error::Result<std::vector<std::uint8_t>> read_artwork_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error::fail(io_error("READ_THEME_ARTWORK_FAILED", errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return error::fail(io_error("READ_THEME_ARTWORK_FAILED", errno));
  if (!S_ISREG(info.st_mode) || info.st_size < 1 ||
      static_cast<std::uint64_t>(info.st_size) > domain::manifest::kMaxArtworkBytes) {
    return error::fail("INVALID_THEME_ARTWORK_SIZE",
                       "Installed theme artwork is missing, empty, or too large.");
  }
  // One byte more than measured shows a file that grew meanwhile; the artwork check then refuses
  // the length.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return error::fail(io_error("READ_THEME_ARTWORK_FAILED", errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

error::Result<InstalledThemeArtwork> read_installed_theme_artwork(
    const std::filesystem::path& app_data_dir, std::string_view theme_id) {
  auto stored = read_stored_manifest(app_data_dir, theme_id);
  if (!stored) return error::fail(std::move(stored).error());
  const auto& artwork = stored->manifest.artwork;
  const auto extension = extension_for_mime(artwork.mime);
  if (!extension) return error::fail("UNSUPPORTED_IMAGE_TYPE", "Unsupported theme artwork type.");
  const auto file = stored->dir / artwork_file_name(*extension);
  if (auto guarded = reject_symlink(file); !guarded) return error::fail(guarded.error());
  auto bytes = read_artwork_file(file);
  if (!bytes) return error::fail(std::move(bytes).error());
  if (auto checked = security::image_policy::validate_artwork_bytes(*bytes, artwork); !checked) {
    return error::fail(std::move(checked).error());
  }
  return InstalledThemeArtwork{.mime = artwork.mime, .bytes = std::move(*bytes)};
}

error::Result<EditableInstalledTheme> read_installed_theme_for_edit(
    const std::filesystem::path& app_data_dir, std::string_view theme_id) {
  auto stored = read_stored_manifest(app_data_dir, theme_id);
  if (!stored) return error::fail(std::move(stored).error());
  auto summary = installed_theme_summary(stored->dir, stored->manifest);
  if (!summary) return error::fail(std::move(summary).error());
  auto draft = read_local_draft(stored->dir, stored->manifest);
  if (!draft) return error::fail(std::move(draft).error());
  auto artwork = read_installed_theme_artwork(app_data_dir, theme_id);
  if (!artwork) return error::fail(std::move(artwork).error());
  const auto& art = stored->manifest.art;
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
}

}  // namespace services::theme_store
