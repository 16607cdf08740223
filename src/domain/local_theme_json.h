// How the local theme records and enumerations are written and read as JSON.
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "domain/local_theme.h"
#include "json/describe.h"

// LocalAppearance is read and written as the words "light" and "dark".
template <>
struct json::Enum<domain::local_theme::LocalAppearance> {
  using E = domain::local_theme::LocalAppearance;
  static constexpr std::string_view name = "LocalAppearance";
  static constexpr std::array words = {std::pair{E::Light, std::string_view("light")},
                                       std::pair{E::Dark, std::string_view("dark")}};
};

// LocalSafeArea is read and written as "left", "center" and "right".
template <>
struct json::Enum<domain::local_theme::LocalSafeArea> {
  using E = domain::local_theme::LocalSafeArea;
  static constexpr std::string_view name = "LocalSafeArea";
  static constexpr std::array words = {std::pair{E::Left, std::string_view("left")},
                                       std::pair{E::Center, std::string_view("center")},
                                       std::pair{E::Right, std::string_view("right")}};
};

// Each key string is a stored name. Renaming a C++ member leaves the JSON unchanged, but changing
// a key string changes what stored and sent documents must contain.
template <>
struct json::Record<domain::local_theme::LocalThemePalette> {
  using R = domain::local_theme::LocalThemePalette;
  static constexpr std::string_view name = "LocalThemePalette";
  static constexpr auto members =
      std::make_tuple(json::field("appearance", &R::appearance), json::field("accent", &R::accent),
                      json::field("surface", &R::surface),
                      json::field("surfaceMuted", &R::surfaceMuted), json::field("text", &R::text),
                      json::field("textMuted", &R::textMuted), json::field("border", &R::border));
};

// Only id uses field_null_when_absent. The optional portraitFocusX and portraitFocusY use plain
// json::field.
template <>
struct json::Record<domain::local_theme::LocalThemeDraft> {
  using R = domain::local_theme::LocalThemeDraft;
  static constexpr std::string_view name = "LocalThemeDraft";
  // The page tells a never-saved draft by its null id.
  static constexpr auto members = std::make_tuple(
      json::field_null_when_absent("id", &R::id), json::field("revision", &R::revision),
      json::field("name", &R::name), json::field("eyebrow", &R::eyebrow),
      json::field("headline", &R::headline), json::field("description", &R::description),
      json::field("focusX", &R::focusX), json::field("focusY", &R::focusY),
      json::field("portraitFocusX", &R::portraitFocusX),
      json::field("portraitFocusY", &R::portraitFocusY), json::field("safeArea", &R::safeArea),
      json::field("palette", &R::palette));
};

// This record holds the manifest artwork's mime, bytes, width, height and sha256, with fileName in
// place of a URL.
template <>
struct json::Record<domain::local_theme::LocalArtwork> {
  using R = domain::local_theme::LocalArtwork;
  static constexpr std::string_view name = "LocalArtwork";
  static constexpr auto members =
      std::make_tuple(json::field("fileName", &R::fileName), json::field("mime", &R::mime),
                      json::field("bytes", &R::bytes), json::field("width", &R::width),
                      json::field("height", &R::height), json::field("sha256", &R::sha256));
};

// safeArea here uses LocalSafeArea's words.
template <>
struct json::Record<domain::local_theme::LocalArt> {
  using R = domain::local_theme::LocalArt;
  static constexpr std::string_view name = "LocalArt";
  static constexpr auto members = std::make_tuple(
      json::field("focusX", &R::focusX), json::field("focusY", &R::focusY),
      json::field("portraitFocusX", &R::portraitFocusX),
      json::field("portraitFocusY", &R::portraitFocusY), json::field("safeArea", &R::safeArea));
};

// themeLabel is stored in the document, although the draft has no such member.
template <>
struct json::Record<domain::local_theme::LocalCopy> {
  using R = domain::local_theme::LocalCopy;
  static constexpr std::string_view name = "LocalCopy";
  static constexpr auto members = std::make_tuple(
      json::field("eyebrow", &R::eyebrow), json::field("headline", &R::headline),
      json::field("description", &R::description), json::field("themeLabel", &R::themeLabel));
};

// This is the top-level "theme.json". It nests the artwork, art, copy and palette records above,
// so a key change in any of them changes the stored document.
template <>
struct json::Record<domain::local_theme::LocalThemeDocument> {
  using R = domain::local_theme::LocalThemeDocument;
  static constexpr std::string_view name = "LocalThemeDocument";
  static constexpr auto members =
      std::make_tuple(json::field("schemaVersion", &R::schemaVersion), json::field("id", &R::id),
                      json::field("revision", &R::revision), json::field("name", &R::name),
                      json::field("source", &R::source), json::field("artwork", &R::artwork),
                      json::field("art", &R::art), json::field("copy", &R::copy),
                      json::field("palette", &R::palette));
};
