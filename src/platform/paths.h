// Where the engine bridge finds things: the engine's shipped copy and scripts, its installed copy,
// the active-theme document, and the theme directories of the library.
#pragma once

#include <filesystem>
#include <string_view>

#include "error/result.h"
#include "ipc/shell_handle.h"

namespace platform {

// The resource directory joined with "resources" and "nimbrel-skin" (RESOURCE_PATH_FAILED).
error::Result<std::filesystem::path> bundled_engine_root(const ipc::ShellHandle& shell);

// The shipped copy's "macos/scripts/{name}"; whether it exists is not checked.
error::Result<std::filesystem::path> bundled_operation_script(const ipc::ShellHandle& shell,
                                                              std::string_view name);

// The library's directory of one theme, "{app data}/themes/{id}", once the id passed the theme id
// rule (INVALID_THEME_ID, then APP_DATA_PATH_FAILED); whether it exists is not checked.
error::Result<std::filesystem::path> app_theme_directory(const ipc::ShellHandle& shell,
                                                         std::string_view theme_id);

// Where an apply keeps the private copy of a stored theme's artwork that the engine's scripts
// read, "{app data}/.apply-copies" (APP_DATA_PATH_FAILED); whether it exists is not checked.
error::Result<std::filesystem::path> apply_copies_directory(const ipc::ShellHandle& shell);

// The user's home directory (HOME_PATH_FAILED).
error::Result<std::filesystem::path> home_directory(const ipc::ShellHandle& shell);

// "{home}/.kestro/kestro-nimbrel-skin-studio": the installed copy, itself an engine root.
std::filesystem::path installed_engine_root(const std::filesystem::path& home);

// "{home}/Library/Application Support/KestroNimbrelSkinStudio/theme/theme.json".
std::filesystem::path active_theme_document(const std::filesystem::path& home);

// File names of the engine's scripts.
inline constexpr std::string_view kStatusScript = "status-nimbrel-skin-macos.sh";
inline constexpr std::string_view kInstallScript = "install-nimbrel-skin-macos.sh";
inline constexpr std::string_view kRestoreScript = "restore-nimbrel-skin-macos.sh";
inline constexpr std::string_view kImageThemeScript = "load-image-theme-macos.sh";
inline constexpr std::string_view kStartScript = "start-nimbrel-skin-macos.sh";
inline constexpr std::string_view kPresetScript = "switch-theme-macos.sh";

}  // namespace platform
