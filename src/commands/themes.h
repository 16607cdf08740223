// The theme commands: the theme library's operations as IPC command bodies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/manifest.h"
#include "error/result.h"

namespace commands::themes {

// Reads and validates a manifest given as JSON text; answered with the manifest.
error::Result<domain::manifest::ThemeManifest> validate_theme_manifest(std::string json);

// Validates a decoded manifest, then checks `bytes` against its artwork; answered with null.
error::Result<error::Unit> validate_theme_artwork(domain::manifest::ThemeManifest manifest,
                                                  std::vector<std::uint8_t> bytes);

}  // namespace commands::themes
