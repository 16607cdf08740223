/*
 * Resolves the engine bridge's paths from the shell's resource, app-data and home directories.
 * Each shell failure becomes a CommandError with its own code through io_error. The functions only
 * join path components and never touch the disk.
 */
#include "platform/paths.h"

#include "domain/library_layout.h"
#include "domain/manifest.h"
#include "error/codes.h"
#include "io/io_error.h"

namespace platform {

namespace {

// Shared by both library paths, so each reports APP_DATA_PATH_FAILED the same way.
error::Result<std::filesystem::path> app_data_directory(const ipc::ShellHandle& shell) {
  auto data = shell.app_data_dir();
  if (!data) return error::fail(io::io_error(error::code::APP_DATA_PATH_FAILED)(data.error()));
  return std::move(data).value();
}

}  // namespace

error::Result<std::filesystem::path> bundled_engine_root(const ipc::ShellHandle& shell) {
  auto resources = shell.resource_dir();
  if (!resources)
    return error::fail(io::io_error(error::code::RESOURCE_PATH_FAILED)(resources.error()));
  return *resources / "resources" / "nimbrel-skin";
}

// Built on bundled_engine_root, so a missing resource directory reports RESOURCE_PATH_FAILED here
// as well.
error::Result<std::filesystem::path> bundled_operation_script(const ipc::ShellHandle& shell,
                                                              std::string_view name) {
  auto root = bundled_engine_root(shell);
  if (!root) return error::fail(std::move(root).error());
  return *root / "macos" / "scripts" / name;
}

// The id is validated before the data directory is asked for. An invalid id therefore reports
// INVALID_THEME_ID even when the data directory is also unavailable.
error::Result<std::filesystem::path> app_theme_directory(const ipc::ShellHandle& shell,
                                                         std::string_view theme_id) {
  if (auto valid = domain::manifest::validate_theme_id(theme_id); !valid) {
    return error::fail(std::move(valid).error());
  }
  auto data = app_data_directory(shell);
  if (!data) return error::fail(std::move(data).error());
  return domain::library_layout::library_dir(*data) / theme_id;
}

error::Result<std::filesystem::path> apply_copies_directory(const ipc::ShellHandle& shell) {
  auto data = app_data_directory(shell);
  if (!data) return error::fail(std::move(data).error());
  return domain::library_layout::apply_copies_dir(*data);
}

error::Result<std::filesystem::path> home_directory(const ipc::ShellHandle& shell) {
  auto home = shell.home_dir();
  if (!home) return error::fail(io::io_error(error::code::HOME_PATH_FAILED)(home.error()));
  return std::move(home).value();
}

// These two are pure joins on a home already resolved, so they cannot fail. Callers such as status
// and write_active_theme_at resolve home once and pass it in.
std::filesystem::path installed_engine_root(const std::filesystem::path& home) {
  return home / ".kestro" / "kestro-nimbrel-skin-studio";
}

std::filesystem::path active_theme_document(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "KestroNimbrelSkinStudio" / "theme" /
         "theme.json";
}

}  // namespace platform
