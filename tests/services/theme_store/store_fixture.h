// Themes for the theme library tests: a web theme whose manifest describes its artwork exactly, a
// local draft, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "security/image_fixtures.h"
#include "security/image_policy.h"

namespace store_fixture {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A PNG header followed by `fill` bytes of `seed`, so versions differ in content and hash.
inline Bytes png(std::uint32_t width, std::uint32_t height, std::size_t fill = 64, int seed = 1) {
  // The base image comes first, then the fill bytes. For example, png(32, 16) gives the base image
  // plus 64 bytes of value 1.
  Bytes out = image_fixtures::png(width, height);
  out.insert(out.end(), fill, static_cast<std::uint8_t>(seed));
  return out;
}

inline Bytes jpeg(std::uint32_t width, std::uint32_t height) {
  return image_fixtures::jpeg(width, height);
}

// A valid manifest whose artwork record is exactly `artwork`.
inline domain::manifest::ThemeManifest web_manifest(std::string id, std::string name,
                                                    const Bytes& artwork) {
  using namespace domain::manifest;
  // The inspected image supplies the mime, extension, size and hash, so the manifest's artwork
  // record matches the bytes and an install can verify them. EXPECT is used because gtest's ASSERT
  // cannot be used in a function that returns a value.
  const auto image = security::image_policy::inspect_image_bytes(artwork);
  EXPECT_TRUE(image) << image.error().message;
  ThemeManifest m;
  m.schemaVersion = 1;
  m.id = std::move(id);
  m.name = std::move(name);
  m.author = {"Mira Chen", std::nullopt};
  m.license = {"CC BY 4.0", true, std::nullopt};
  // The URL is built from the id and the detected extension. The recorded size is the byte count
  // of the artwork passed in.
  m.artwork = {"https://cdn.themes.example/" + m.id + "." + image->extension,
               image->mime,
               artwork.size(),
               image->width,
               image->height,
               image->sha256};
  m.appearance = Appearance::Dark;
  m.visualPreset = VisualPreset::Minimal;
  // Focus 0.25 and 0.75 with no portrait focus and a right safe area: these are the values the
  // read tests expect back.
  m.art = {0.25f, 0.75f, std::nullopt, std::nullopt, SafeArea::Right, TaskMode::Focus};
  m.compatibility = {{Platform::Macos}, "0.2.4", "a1b2c3d"};
  return m;
}

inline domain::local_theme::LocalThemeDraft draft(std::optional<std::string> id,
                                                  std::string name = "Evening Tide") {
  using namespace domain::local_theme;
  LocalThemeDraft d;
  d.id = std::move(id);
  // The draft starts at revision 1.
  d.revision = 1;
  d.name = std::move(name);
  d.eyebrow = "Studio";
  d.headline = "Quiet water";
  d.description = "A calm blue evening.";
  d.focusX = 0.4f;
  d.focusY = 0.6f;
  d.portraitFocusX = 0.5f;
  d.portraitFocusY = 0.3f;
  d.safeArea = LocalSafeArea::Center;
  d.palette = {
      LocalAppearance::Light, "#7f78dd", "#101218", "#1b1e27", "#f4f5f8", "#9aa0b4", "#2a2f3d"};
  return d;
}

inline void write(const fs::path& file, std::string_view text) {
  // The file is opened in binary mode and truncated, so an empty text leaves an empty file.
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The whole file is read as raw bytes. A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Bytes read_bytes(const fs::path& file) {
  const std::string text = read(file);
  return Bytes(text.begin(), text.end());
}

// The names in `dir`, sorted.
inline std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  // The names are sorted so that comparisons do not depend on the order of directory iteration.
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace store_fixture
