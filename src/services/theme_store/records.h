// The result records of the theme library and their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "domain/local_theme.h"
#include "domain/local_theme_json.h"
#include "json/describe.h"

namespace services::theme_store {

// Paths are text, invalid UTF-8 replaced by U+FFFD.
struct InstalledTheme {
  // The theme's id, written under the JSON key "id" like the ids of the other records below.
  std::string id;
  std::string manifestPath;
  std::string artworkPath;
  // The defaulted equality compares id, manifestPath and artworkPath in turn, so two records are
  // equal only when all three strings match exactly.
  friend bool operator==(const InstalledTheme&, const InstalledTheme&) = default;
};

// Describes an installed theme without its artwork bytes; only artworkSha256 refers to the
// artwork.
struct InstalledThemeSummary {
  std::string id;
  std::string name;
  std::string appearance;  // "light", "dark" or "auto"
  std::string artworkSha256;
  std::string source;  // "local" or "web"
  // The default of 1 gives a default-constructed summary revision 1 rather than 0.
  std::uint32_t revision = 1;
  std::uint64_t modifiedAt = 0;  // milliseconds since the Unix epoch; 0 when unknown
  friend bool operator==(const InstalledThemeSummary&, const InstalledThemeSummary&) = default;
};

// Carries the id and revision of a saved local theme together with the paths of its manifest and
// artwork.
struct SavedLocalTheme {
  std::string id;
  std::uint32_t revision = 1;
  std::string manifestPath;
  std::string artworkPath;
  friend bool operator==(const SavedLocalTheme&, const SavedLocalTheme&) = default;
};

// This record and EditableInstalledTheme declare no defaulted equality, unlike the three records
// above.
struct InstalledThemeArtwork {
  std::string mime;
  std::vector<std::uint8_t> bytes;
};

// The artwork travels inline in bytes, next to mime, rather than as a path.
struct EditableInstalledTheme {
  InstalledThemeSummary summary;
  std::optional<domain::local_theme::LocalThemeDraft> localDraft;  // none for a web theme
  // Defaults to 0; unlike the portrait pair below, it is always present.
  float focusX = 0;
  float focusY = 0;
  // Each portrait coordinate is optional on its own; nothing here keeps the two set or unset
  // together.
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  std::string safeArea;  // "left", "right", "center" or "none"
  std::string mime;
  std::vector<std::uint8_t> bytes;
};

}  // namespace services::theme_store

// Describes the JSON form of the record to the json library: name gives the record's name, and
// members pairs each JSON key with a member pointer.
template <>
struct json::Record<services::theme_store::InstalledTheme> {
  using R = services::theme_store::InstalledTheme;
  static constexpr std::string_view name = "InstalledTheme";
  // The keys spell the member names unchanged and follow their declaration order.
  static constexpr auto members =
      std::make_tuple(json::field("id", &R::id), json::field("manifestPath", &R::manifestPath),
                      json::field("artworkPath", &R::artworkPath));
};

template <>
struct json::Record<services::theme_store::InstalledThemeSummary> {
  using R = services::theme_store::InstalledThemeSummary;
  static constexpr std::string_view name = "InstalledThemeSummary";
  // Every member is listed. appearance and source are written with whatever text they hold, and
  // nothing here checks them against the values noted beside the fields.
  static constexpr auto members = std::make_tuple(
      json::field("id", &R::id), json::field("name", &R::name),
      json::field("appearance", &R::appearance), json::field("artworkSha256", &R::artworkSha256),
      json::field("source", &R::source), json::field("revision", &R::revision),
      json::field("modifiedAt", &R::modifiedAt));
};

template <>
struct json::Record<services::theme_store::SavedLocalTheme> {
  using R = services::theme_store::SavedLocalTheme;
  static constexpr std::string_view name = "SavedLocalTheme";
  static constexpr auto members = std::make_tuple(
      json::field("id", &R::id), json::field("revision", &R::revision),
      json::field("manifestPath", &R::manifestPath), json::field("artworkPath", &R::artworkPath));
};

template <>
struct json::Record<services::theme_store::InstalledThemeArtwork> {
  using R = services::theme_store::InstalledThemeArtwork;
  static constexpr std::string_view name = "InstalledThemeArtwork";
  static constexpr auto members =
      std::make_tuple(json::field("mime", &R::mime), json::field("bytes", &R::bytes));
};

template <>
struct json::Record<services::theme_store::EditableInstalledTheme> {
  using R = services::theme_store::EditableInstalledTheme;
  // Of the nine keys, only the three optional members use field_null_when_absent; the rest go
  // through json::field as in the records above.
  static constexpr std::string_view name = "EditableInstalledTheme";
  // The studio tells a web theme by its null draft and a theme without avatar crop by its null
  // portrait focus, so these three keys are always written.
  static constexpr auto members =
      std::make_tuple(json::field("summary", &R::summary),
                      json::field_null_when_absent("localDraft", &R::localDraft),
                      json::field("focusX", &R::focusX), json::field("focusY", &R::focusY),
                      json::field_null_when_absent("portraitFocusX", &R::portraitFocusX),
                      json::field_null_when_absent("portraitFocusY", &R::portraitFocusY),
                      json::field("safeArea", &R::safeArea), json::field("mime", &R::mime),
                      json::field("bytes", &R::bytes));
};
