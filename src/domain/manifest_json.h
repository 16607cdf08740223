// How the manifest's records and enumerations are written and read as JSON.
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "domain/manifest.h"
#include "json/describe.h"

// Every Platform value has one word. In the reckoning of kMaxStoredManifestBytes, the element
// "macos", grows from 8 to 15 bytes when indented. A new word under four letters would more than
// double its element and break that bound.
template <>
struct json::Enum<domain::manifest::Platform> {
  using E = domain::manifest::Platform;
  static constexpr std::string_view name = "Platform";
  static constexpr std::array words = {std::pair{E::Macos, std::string_view("macos")},
                                       std::pair{E::Windows, std::string_view("windows")}};
};

// Every SafeArea value has a word. It must match what to_text(SafeArea) gives, so changing a word
// here means changing it there too.
template <>
struct json::Enum<domain::manifest::SafeArea> {
  using E = domain::manifest::SafeArea;
  static constexpr std::string_view name = "SafeArea";
  static constexpr std::array words = {std::pair{E::Left, std::string_view("left")},
                                       std::pair{E::Right, std::string_view("right")},
                                       std::pair{E::Center, std::string_view("center")},
                                       std::pair{E::None, std::string_view("none")}};
};

// One word for each of the two TaskMode values.
template <>
struct json::Enum<domain::manifest::TaskMode> {
  using E = domain::manifest::TaskMode;
  static constexpr std::string_view name = "TaskMode";
  static constexpr std::array words = {std::pair{E::Ambient, std::string_view("ambient")},
                                       std::pair{E::Focus, std::string_view("focus")}};
};

// These words must stay equal to to_text(Appearance), as its declaration in manifest.h requires.
template <>
struct json::Enum<domain::manifest::Appearance> {
  using E = domain::manifest::Appearance;
  static constexpr std::string_view name = "Appearance";
  static constexpr std::array words = {std::pair{E::Light, std::string_view("light")},
                                       std::pair{E::Dark, std::string_view("dark")},
                                       std::pair{E::Auto, std::string_view("auto")}};
};

// ImmersiveGallery is written with a hyphen, so each word is spelled out here rather than derived
// from the enumerator's name.
template <>
struct json::Enum<domain::manifest::VisualPreset> {
  using E = domain::manifest::VisualPreset;
  static constexpr std::string_view name = "VisualPreset";
  static constexpr std::array words = {
      std::pair{E::ImmersiveGallery, std::string_view("immersive-gallery")},
      std::pair{E::Minimal, std::string_view("minimal")},
      std::pair{E::Classic, std::string_view("classic")}};
};

// Each member pairs a JSON key with the field it fills. Because url is a std::optional, an absent
// url stays distinct from an empty one.
template <>
struct json::Record<domain::manifest::ThemeAuthor> {
  using R = domain::manifest::ThemeAuthor;
  static constexpr std::string_view name = "ThemeAuthor";
  static constexpr auto members =
      std::make_tuple(json::field("name", &R::name), json::field("url", &R::url));
};

// The keys copy the field names' camel case, so renaming a field does not rename its key. The
// string here is what the file holds.
template <>
struct json::Record<domain::manifest::ThemeLicense> {
  using R = domain::manifest::ThemeLicense;
  static constexpr std::string_view name = "ThemeLicense";
  static constexpr auto members = std::make_tuple(
      json::field("name", &R::name),
      json::field("redistributionAllowed", &R::redistributionAllowed), json::field("url", &R::url));
};

// All six ThemeArtwork fields are listed. A field added to the struct but not here would still
// take part in the defaulted operator==, yet it would never be read or written.
template <>
struct json::Record<domain::manifest::ThemeArtwork> {
  using R = domain::manifest::ThemeArtwork;
  static constexpr std::string_view name = "ThemeArtwork";
  static constexpr auto members =
      std::make_tuple(json::field("url", &R::url), json::field("mime", &R::mime),
                      json::field("bytes", &R::bytes), json::field("width", &R::width),
                      json::field("height", &R::height), json::field("sha256", &R::sha256));
};

// safeArea and taskMode go through the Enum words above. portrait_focus_valid accepts the two
// optional portrait coordinates only when both are absent, or both are present and in range.
template <>
struct json::Record<domain::manifest::ArtPlacement> {
  using R = domain::manifest::ArtPlacement;
  static constexpr std::string_view name = "ArtPlacement";
  static constexpr auto members =
      std::make_tuple(json::field("focusX", &R::focusX), json::field("focusY", &R::focusY),
                      json::field("portraitFocusX", &R::portraitFocusX),
                      json::field("portraitFocusY", &R::portraitFocusY),
                      json::field("safeArea", &R::safeArea), json::field("taskMode", &R::taskMode));
};

// platforms is the one list of the manifest whose length the stored-manifest bound counts on. Its
// elements are the Platform words above.
template <>
struct json::Record<domain::manifest::Compatibility> {
  using R = domain::manifest::Compatibility;
  static constexpr std::string_view name = "Compatibility";
  static constexpr auto members =
      std::make_tuple(json::field("platforms", &R::platforms),
                      json::field("minDesktopVersion", &R::minDesktopVersion),
                      json::field("engineRevision", &R::engineRevision));
};

// The ten top-level keys, in the order of ThemeManifest's fields. Nested records and enumerations
// are read through the specializations above, and json::from_text in parse_and_validate relies on
// this one.
template <>
struct json::Record<domain::manifest::ThemeManifest> {
  using R = domain::manifest::ThemeManifest;
  static constexpr std::string_view name = "ThemeManifest";
  static constexpr auto members = std::make_tuple(
      json::field("schemaVersion", &R::schemaVersion), json::field("id", &R::id),
      json::field("name", &R::name), json::field("author", &R::author),
      json::field("license", &R::license), json::field("artwork", &R::artwork),
      json::field("appearance", &R::appearance), json::field("visualPreset", &R::visualPreset),
      json::field("art", &R::art), json::field("compatibility", &R::compatibility));
};
