/*
 * Bodies of the two at-once theme checks, each a pure in-memory validation that returns a Result.
 */
#include "commands/themes.h"

#include "domain/artwork_bytes.h"

namespace commands::themes {

error::Result<domain::manifest::ThemeManifest> validate_theme_manifest(std::string json) {
  return domain::manifest::ThemeManifest::parse_and_validate(json);
}

error::Result<error::Unit> validate_theme_artwork(domain::manifest::ThemeManifest manifest,
                                                  std::vector<std::uint8_t> bytes) {
  // The manifest is checked before the bytes, so an invalid manifest is answered with its own
  // failure and its artwork fields are never used.
  if (auto valid = manifest.validate(); !valid) return valid;
  return domain::manifest::validate_artwork_bytes(bytes, manifest.artwork);
}

}  // namespace commands::themes
