/*
 * Reads a manifest with the JSON reader, turns a reading fault into a CommandError through
 * json_failure, and runs validate only on text that read.
 */
#include "domain/manifest_json.h"

#include "domain/json_failure.h"
#include "json/json.h"

namespace domain::manifest {

error::Result<ThemeManifest> ThemeManifest::parse_and_validate(std::string_view text) {
  auto manifest = json::from_text<ThemeManifest>(text);
  if (!manifest) return error::fail(domain::json_failure(manifest.error()));
  if (auto valid = manifest->validate(); !valid) return error::fail(std::move(valid).error());
  return std::move(*manifest);
}

}  // namespace domain::manifest
