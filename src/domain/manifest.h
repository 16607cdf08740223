// The theme manifest: its records, enumerations and the rules every manifest must pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "security/image_policy.h"

namespace domain::manifest {

enum class Platform { Macos, Windows };
enum class SafeArea { Left, Right, Center, None };
enum class TaskMode { Ambient, Focus };
enum class Appearance { Light, Dark, Auto };
enum class VisualPreset { ImmersiveGallery, Minimal, Classic };

// The lowercase word of the value, the same as its JSON word.
std::string_view to_text(Appearance value);
std::string_view to_text(SafeArea value);

struct ThemeAuthor {
  std::string name;
  std::optional<std::string> url;
  friend bool operator==(const ThemeAuthor&, const ThemeAuthor&) = default;
};

struct ThemeLicense {
  std::string name;
  bool redistributionAllowed = false;
  std::optional<std::string> url;
  friend bool operator==(const ThemeLicense&, const ThemeLicense&) = default;
};

struct ThemeArtwork {
  std::string url;
  std::string mime;
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string sha256;
  friend bool operator==(const ThemeArtwork&, const ThemeArtwork&) = default;
};

struct ArtPlacement {
  float focusX = 0;
  float focusY = 0;
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  SafeArea safeArea = SafeArea::None;
  TaskMode taskMode = TaskMode::Ambient;
  friend bool operator==(const ArtPlacement&, const ArtPlacement&) = default;
};

struct Compatibility {
  std::vector<Platform> platforms;
  std::string minDesktopVersion;
  std::string engineRevision;
  friend bool operator==(const Compatibility&, const Compatibility&) = default;
};

struct ThemeManifest {
  std::uint32_t schemaVersion = 0;
  std::string id;
  std::string name;
  ThemeAuthor author;
  ThemeLicense license;
  ThemeArtwork artwork;
  Appearance appearance = Appearance::Auto;
  VisualPreset visualPreset = VisualPreset::Minimal;
  ArtPlacement art;
  Compatibility compatibility;

  // The first failing rule, in the fixed order of the checks.
  error::Result<error::Unit> validate() const;

  // Reads the manifest from JSON text, then validates it; a reading fault always wins.
  static error::Result<ThemeManifest> parse_and_validate(std::string_view text);

  friend bool operator==(const ThemeManifest&, const ThemeManifest&) = default;
};

// The artwork a manifest declares keeps the limits that the image policy holds every artwork to.
using security::image_policy::kMaxArtworkBytes;
using security::image_policy::validate_dimensions;

// A manifest arrives with at most this many bytes (the limit of its download).
inline constexpr std::uint64_t kMaxManifestBytes = 262'144;
// The longest "manifest.json" the library can hold: the indented form of a manifest that arrived
// with at most kMaxManifestBytes. Writing never lengthens a string (no escape is written longer
// than it can arrive), so only the indentation grows the text: it at most doubles the one list
// without a length rule, the platforms ("macos", of 8 bytes becomes 15 with its line break and
// six blanks), and adds well under 2 KiB to the fixed members.
inline constexpr std::uint64_t kMaxStoredManifestBytes = 2 * kMaxManifestBytes;

error::Result<error::Unit> validate_text(std::string_view label, std::string_view text);
error::Result<error::Unit> validate_theme_id(std::string_view id);

// Both coordinates at least 0 and at most 1; a NaN fails both comparisons.
bool focus_in_range(float x, float y);
// Both absent, or both present and in range.
bool portrait_focus_valid(const std::optional<float>& x, const std::optional<float>& y);

}  // namespace domain::manifest
