// Fuzzes ThemeManifest::parse_and_validate; an accepted manifest must survive writing and reading
// back in both forms unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "domain/manifest.h"
#include "domain/manifest_json.h"
#include "json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = domain::manifest::ThemeManifest::parse_and_validate(text);
  if (!manifest) return 0;
  for (const auto& written : {json::to_compact(*manifest), json::to_pretty(*manifest)}) {
    const auto again = domain::manifest::ThemeManifest::parse_and_validate(written);
    if (!again || !(*again == *manifest)) std::abort();
  }
  return 0;
}
