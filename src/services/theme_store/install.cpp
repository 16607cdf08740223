/*
 * Installs a downloaded theme. The manifest and artwork are checked once more, then both files are
 * staged under a random working name in the opened library and committed over any earlier copy of
 * the id. Nothing is written until every check passes, and abandoned working folders of the id are
 * removed only once its writer lock is held.
 */
#include <array>
#include <string>

#include "domain/artwork_bytes.h"
#include "domain/library_layout.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/commit.h"
#include "services/theme_store/library_dir.h"
#include "services/theme_store/working_folders.h"
#include "services/theme_store/writer_lock.h"

namespace services::theme_store {

namespace layout = domain::library_layout;

error::Result<InstalledTheme> install_verified_theme(
    const std::filesystem::path& app_data_dir, const domain::manifest::ThemeManifest& manifest,
    std::span<const std::uint8_t> artwork, WriterWait lock_wait) {
  if (auto valid = manifest.validate(); !valid) return error::fail(std::move(valid).error());
  // The bytes are checked against the manifest's own artwork description, so the stored file
  // matches what the manifest declares.
  if (auto checked = domain::manifest::validate_artwork_bytes(artwork, manifest.artwork);
      !checked) {
    return error::fail(std::move(checked).error());
  }
  const auto extension = layout::extension_for_mime(manifest.artwork.mime);
  // Only the three MIME types that map to an extension can be stored; any other fails before the
  // library is touched.
  if (!extension) {
    return error::fail(error::code::UNSUPPORTED_IMAGE_TYPE, "Artwork must be PNG, JPEG, or WebP.");
  }

  auto library = open_library_for_writing(app_data_dir);
  if (!library) return error::fail(std::move(library).error());
  // Held until the new theme stands: an install overlapping a local save of the same id must
  // not be undone by that save's commit.
  auto lock = ThemeWriterLock::acquire(library->path, manifest.id,
                                       error::code::CREATE_THEME_STAGING_FAILED, lock_wait);
  if (!lock) return error::fail(std::move(lock).error());
  remove_abandoned_working_folders(*library, manifest.id);

  const auto dirs = working_directories(manifest.id, WorkingKind::Install);
  const std::string artwork_name = layout::artwork_file_name(*extension);
  const std::string manifest_text = json::to_pretty(manifest);
  // The artwork is written before the manifest. If either write or the commit fails, the staging
  // directory is removed and the failing file's own code is reported.
  const std::array files = {
      StagedFile{artwork_name,
                 {reinterpret_cast<const char*>(artwork.data()), artwork.size()},
                 error::code::WRITE_THEME_ARTWORK_FAILED},
      StagedFile{layout::kManifestFileName, manifest_text,
                 error::code::WRITE_THEME_MANIFEST_FAILED},
  };
  // GuardTheme::Yes refuses to replace an existing theme entry that is a symbolic link.
  if (auto committed = stage_and_commit(*library, dirs, files, GuardTheme::Yes); !committed) {
    return error::fail(std::move(committed).error());
  }
  // Paths are reported under the theme's final name, not its staging name, as text with invalid
  // UTF-8 replaced.
  const auto theme = library->path / dirs.theme;
  return InstalledTheme{
      .id = manifest.id,
      .manifestPath = io::path_text(theme / layout::kManifestFileName),
      .artworkPath = io::path_text(theme / artwork_name),
  };
}

}  // namespace services::theme_store
