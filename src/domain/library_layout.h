// The theme library's layout on disk, shared by the theme library and the engine bridge:
// "{app data}/themes/{id}" holds "manifest.json", "background.{png|jpg|webp}" and, for a theme
// made in the studio, "theme.json". Beside the library, "{app data}/.apply-copies" holds the
// private copies of artwork that applies hand the engine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace domain::library_layout {

inline constexpr std::string_view kLibraryDirName = "themes";
inline constexpr std::string_view kManifestFileName = "manifest.json";
inline constexpr std::string_view kLocalDocumentFileName = "theme.json";

inline std::filesystem::path library_dir(const std::filesystem::path& app_data_dir) {
  return app_data_dir / kLibraryDirName;
}

// Hidden, and outside the library: never taken for a theme. On the library's file system, so that
// a theme the library can hold can always be copied for an apply.
inline constexpr std::string_view kApplyCopiesDirName = ".apply-copies";

inline std::filesystem::path apply_copies_dir(const std::filesystem::path& app_data_dir) {
  return app_data_dir / kApplyCopiesDirName;
}

// "png", "jpg" or "webp" for the three artwork types; none for anything else.
std::optional<std::string_view> extension_for_mime(std::string_view mime);

// "background." + extension.
std::string artwork_file_name(std::string_view extension);

}  // namespace domain::library_layout
