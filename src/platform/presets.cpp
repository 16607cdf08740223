/*
 * Finds a bundled preset under the engine root, checks its "theme.json" description and gives back
 * the preset's id, name, directory and image path. Before any of these paths is used,
 * `reject_symlink` refuses a link at the preset directory, the description and the image. The
 * description is read with a size bound and parsed. It must then pass, in order, the schema
 * version and id check, the name rule and the bare-file-name rule for the image, and the image
 * must be a regular file.
 */
#include "platform/presets.h"

#include <fcntl.h>

#include <string>

#include "domain/json_failure.h"
#include "domain/manifest.h"
#include "domain/text_rule.h"
#include "error/codes.h"
#include "io/io.h"
#include "io/io_error.h"
#include "json/json.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr std::string_view kIdMismatch = "Bundled theme ID does not match its directory.";
constexpr std::string_view kInvalidName = "Bundled theme name is invalid.";
constexpr std::string_view kInvalidImage = "Bundled theme image must be a filename.";
constexpr std::string_view kImageMissing = "Bundled theme image is missing.";
// A description holds an id, a name and an image's file name; 64 KiB is far beyond any.
constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

// The engine's shipped files are read as they are, never through a link planted among them.
error::Result<error::Unit> reject_symlink(const std::filesystem::path& path) {
  // A failed check is reported as a read failure, kept apart from a link that was actually found.
  auto link = io::is_symlink_at(AT_FDCWD, path);
  if (!link) {
    return error::fail(io::io_error(error::code::READ_BUNDLED_THEME_PATH_FAILED)(link.error()));
  }
  if (*link) {
    return error::fail(error::code::BUNDLED_THEME_SYMLINK_FORBIDDEN,
                       "Bundled theme path cannot be a symlink: " + io::path_text(path));
  }
  return error::Unit{};
}

bool bare_file_name(std::string_view image) {
  // "", "." and ".." are each equal to their own filename(), so the test below alone would let
  // them through.
  if (image.empty() || image == "." || image == "..") return false;
  // "a.png" equals its filename and passes; "dir/a.png" has filename "a.png", so it fails.
  return std::filesystem::path(image).filename() == std::filesystem::path(image);
}

}  // namespace

error::Result<BundledTheme> read_bundled_theme(const ipc::ShellHandle& shell,
                                               std::string_view preset_id) {
  // The id is checked first because it becomes a path component below.
  if (auto valid = domain::manifest::validate_theme_id(preset_id); !valid) {
    return error::fail(std::move(valid).error());
  }
  auto root = bundled_engine_root(shell);
  if (!root) return error::fail(std::move(root).error());
  const std::filesystem::path directory = *root / "macos" / "presets" / preset_id;
  if (auto guard = reject_symlink(directory); !guard) return error::fail(std::move(guard).error());
  const std::filesystem::path description = directory / "theme.json";
  if (auto guard = reject_symlink(description); !guard) {
    return error::fail(std::move(guard).error());
  }
  auto bytes = io::read_stored_file(description, kMaxDescriptionBytes, io::FinalLink::Refuse);
  if (!bytes)
    return error::fail(io::io_error(error::code::READ_BUNDLED_THEME_FAILED)(bytes.error()));
  auto manifest = json::from_text<BundledThemeManifest>(*bytes);
  if (!manifest) return error::fail(domain::json_failure(manifest.error()));
  // A wrong schema version and an id that differs from the directory name both give the same code.
  if (manifest->schema_version != 1 || manifest->id != preset_id) {
    return error::fail(error::code::BUNDLED_THEME_ID_MISMATCH, kIdMismatch);
  }
  if (!domain::text_passes(manifest->name, 80))
    return error::fail(error::code::INVALID_BUNDLED_THEME_NAME, kInvalidName);
  if (!bare_file_name(manifest->image)) {
    return error::fail(error::code::INVALID_BUNDLED_THEME_IMAGE, kInvalidImage);
  }
  const std::filesystem::path image = directory / manifest->image;
  if (auto guard = reject_symlink(image); !guard) return error::fail(std::move(guard).error());
  std::error_code failure;
  const auto status = std::filesystem::symlink_status(image, failure);
  if (failure)
    return error::fail(io::io_error(error::code::READ_BUNDLED_THEME_IMAGE_FAILED)(failure));
  // A directory or any other non-regular entry is reported as a missing image.
  if (status.type() != std::filesystem::file_type::regular) {
    return error::fail(error::code::BUNDLED_THEME_IMAGE_MISSING, kImageMissing);
  }
  // Both paths come back full: `directory` joined onto the engine root, and the image joined onto
  // that directory.
  return BundledTheme{std::string(preset_id), std::move(manifest->name), directory, image};
}

}  // namespace platform
