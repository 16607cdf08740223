// A valid theme manifest for tests to change one member at a time.
#pragma once

#include "domain/manifest.h"

namespace manifest_fixture {

// Returns a new manifest on each call, so each test changes its own copy; every member passes
// ThemeManifest::validate.
inline domain::manifest::ThemeManifest valid() {
  using namespace domain::manifest;
  ThemeManifest m;
  m.schemaVersion = 1;
  m.id = "aurora-night";
  m.name = "Aurora Night";
  m.author = {"Mira Chen", "https://themes.example/mira"};
  // The license URL is left absent, so the written JSON has no license url member.
  m.license = {"CC BY 4.0", true, std::nullopt};
  // 1048576 bytes is 1 MiB and 2560×1440 is 3,686,400 pixels, both inside the size and dimension
  // limits.
  m.artwork = {"https://cdn.themes.example/aurora.png",
               "image/png",
               1048576,
               2560,
               1440,
               "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"};
  m.appearance = Appearance::Dark;
  m.visualPreset = VisualPreset::ImmersiveGallery;
  m.art = {0.3f, 0.7f, 0.5f, 0.25f, SafeArea::Left, TaskMode::Focus};
  m.compatibility = {{Platform::Macos, Platform::Windows}, "0.2.4", "a1b2c3d"};
  return m;
}

}  // namespace manifest_fixture
