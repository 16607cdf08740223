// Whether an artwork buffer is the artwork its manifest describes, judged by the image policy's
// inspection of the bytes.
#pragma once

#include <cstdint>
#include <span>

#include "domain/manifest.h"
#include "error/result.h"

namespace domain::manifest {

// Length, the image check, type, dimensions, then the hash, each against `artwork`.
error::Result<error::Unit> validate_artwork_bytes(std::span<const std::uint8_t> bytes,
                                                  const ThemeArtwork& artwork);

}  // namespace domain::manifest
