// The engine's preset themes: the description file of a preset and its reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "error/result.h"
#include "ipc/shell_handle.h"
#include "json/describe.h"

namespace platform {

struct BundledThemeColors {
  std::string background;
};

// A preset's "theme.json". Unlike the theme package records, undeclared members are skipped.
struct BundledThemeManifest {
  std::uint32_t schema_version = 0;
  std::string id;
  std::string name;
  std::string image;
  BundledThemeColors colors;
};

struct BundledTheme {
  std::string id;
  std::string name;
  std::filesystem::path directory;
  std::filesystem::path image;
};

// Reads and checks the preset `preset_id` of the shipped copy.
error::Result<BundledTheme> read_bundled_theme(const ipc::ShellHandle& shell,
                                               std::string_view preset_id);

}  // namespace platform

template <>
struct json::Record<platform::BundledThemeColors> {
  static constexpr std::string_view name = "BundledThemeColors";
  static constexpr bool skip_unknown_members = true;
  static constexpr auto members =
      std::make_tuple(json::field("background", &platform::BundledThemeColors::background));
};

template <>
struct json::Record<platform::BundledThemeManifest> {
  static constexpr std::string_view name = "BundledThemeManifest";
  static constexpr bool skip_unknown_members = true;
  static constexpr auto members =
      std::make_tuple(json::field("schemaVersion", &platform::BundledThemeManifest::schema_version),
                      json::field("id", &platform::BundledThemeManifest::id),
                      json::field("name", &platform::BundledThemeManifest::name),
                      json::field("image", &platform::BundledThemeManifest::image),
                      json::field("colors", &platform::BundledThemeManifest::colors));
};
