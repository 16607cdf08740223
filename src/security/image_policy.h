// What an artwork buffer really is (type, dimensions, SHA-256), and whether it is the artwork a
// manifest describes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "domain/manifest.h"
#include "error/result.h"

namespace security::image_policy {

struct InspectedImage {
  std::string sha256;     // 64 lowercase hexadecimal digits of the whole buffer
  std::string mime;       // "image/png", "image/jpeg" or "image/webp"
  std::string extension;  // "png", "jpg" or "webp"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const InspectedImage&, const InspectedImage&) = default;
};

// Size, type by signature, header dimensions, the dimension rule, then the hash.
error::Result<InspectedImage> inspect_image_bytes(std::span<const std::uint8_t> bytes);

// Length, the image check, type, dimensions, then the hash, each against `artwork`.
error::Result<error::Unit> validate_artwork_bytes(std::span<const std::uint8_t> bytes,
                                                  const domain::manifest::ThemeArtwork& artwork);

}  // namespace security::image_policy
