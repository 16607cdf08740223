// Small described records with the shapes of the system's records, for the JSON tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json/describe.h"

namespace json_test {

// Each enumeration is read and written only through the words in its json::Enum specialization
// below.
enum class Shade { Light, Dark, Auto };
enum class Side { Left, Right };
enum class Platform { Macos, Windows };

// name must be present. url may be absent or null, and both leave it empty. An empty url is left
// out when writing.
struct Author {
  std::string name;
  std::optional<std::string> url;
  friend bool operator==(const Author&, const Author&) = default;
};

// The two optional floats accept absent or null on reading and are omitted on writing when empty.
struct Placement {
  float focusX = 0;
  float focusY = 0;
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  Side side = Side::Left;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The members cover each kind the reader handles: three unsigned widths, a string, two nested
// records, a bool, an enumeration and a list of enumerations.
struct Sample {
  std::uint32_t schemaVersion = 0;
  std::string id;
  Author author;
  std::uint64_t bytes = 0;
  std::uint8_t level = 0;
  bool allowed = false;
  Shade shade = Shade::Light;
  Placement art;
  std::vector<Platform> platforms;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// The one member written as null when absent.
struct Draft {
  // Reading accepts a Draft text with no id at all.
  std::optional<std::string> id;
  std::uint32_t revision = 0;
  // Bytes are written as a list of integers from 0 to 255, not as a string.
  std::vector<std::uint8_t> image;
  friend bool operator==(const Draft&, const Draft&) = default;
};

// A record that skips members it does not declare, with a nested one that does the same.
struct Colors {
  std::string background;
  friend bool operator==(const Colors&, const Colors&) = default;
};

struct Preset {
  std::string id;
  Colors colors;
  friend bool operator==(const Preset&, const Preset&) = default;
};

}  // namespace json_test

// name fills the enum Shade part of type messages. The order of words is the order they are listed
// in an unknown variant message.
template <>
struct json::Enum<json_test::Shade> {
  static constexpr std::string_view name = "Shade";
  static constexpr std::array words = {
      std::pair{json_test::Shade::Light, std::string_view("light")},
      std::pair{json_test::Shade::Dark, std::string_view("dark")},
      std::pair{json_test::Shade::Auto, std::string_view("auto")}};
};

template <>
struct json::Enum<json_test::Side> {
  static constexpr std::string_view name = "Side";
  static constexpr std::array words = {
      std::pair{json_test::Side::Left, std::string_view("left")},
      std::pair{json_test::Side::Right, std::string_view("right")}};
};

template <>
struct json::Enum<json_test::Platform> {
  static constexpr std::string_view name = "Platform";
  static constexpr std::array words = {
      std::pair{json_test::Platform::Macos, std::string_view("macos")},
      std::pair{json_test::Platform::Windows, std::string_view("windows")}};
};

// members pairs each JSON name with a member pointer. The tuple order sets the written order, the
// order of names in an unknown field message and which absent member is reported first.
template <>
struct json::Record<json_test::Author> {
  static constexpr std::string_view name = "Author";
  static constexpr auto members = std::make_tuple(json::field("name", &json_test::Author::name),
                                                  json::field("url", &json_test::Author::url));
};

template <>
struct json::Record<json_test::Placement> {
  static constexpr std::string_view name = "Placement";
  static constexpr auto members =
      std::make_tuple(json::field("focusX", &json_test::Placement::focusX),
                      json::field("focusY", &json_test::Placement::focusY),
                      json::field("portraitFocusX", &json_test::Placement::portraitFocusX),
                      json::field("portraitFocusY", &json_test::Placement::portraitFocusY),
                      json::field("side", &json_test::Placement::side));
};

template <>
struct json::Record<json_test::Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto members = std::make_tuple(
      json::field("schemaVersion", &json_test::Sample::schemaVersion),
      json::field("id", &json_test::Sample::id), json::field("author", &json_test::Sample::author),
      json::field("bytes", &json_test::Sample::bytes),
      json::field("level", &json_test::Sample::level),
      json::field("allowed", &json_test::Sample::allowed),
      json::field("shade", &json_test::Sample::shade), json::field("art", &json_test::Sample::art),
      json::field("platforms", &json_test::Sample::platforms));
};

// Only id uses field_null_when_absent; revision and image use the plain field.
template <>
struct json::Record<json_test::Draft> {
  static constexpr std::string_view name = "Draft";
  static constexpr auto members =
      std::make_tuple(json::field_null_when_absent("id", &json_test::Draft::id),
                      json::field("revision", &json_test::Draft::revision),
                      json::field("image", &json_test::Draft::image));
};

template <>
struct json::Record<json_test::Colors> {
  static constexpr std::string_view name = "Colors";
  // With skip_unknown_members set, an undeclared key's value is passed over as JSON syntax, with
  // no type, range or duplicate check. Declared keys keep every rule.
  static constexpr bool skip_unknown_members = true;
  static constexpr auto members =
      std::make_tuple(json::field("background", &json_test::Colors::background));
};

template <>
struct json::Record<json_test::Preset> {
  static constexpr std::string_view name = "Preset";
  // Preset skips as well, so unknown keys are passed over both at the top level and inside colors.
  static constexpr bool skip_unknown_members = true;
  static constexpr auto members = std::make_tuple(
      json::field("id", &json_test::Preset::id), json::field("colors", &json_test::Preset::colors));
};
