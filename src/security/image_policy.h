// What an artwork buffer really is (type, dimensions, SHA-256), and the limits every artwork
// keeps: its size and its dimensions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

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

inline constexpr std::uint64_t kMaxArtworkBytes = 16 * 1024 * 1024;

// At most 16384 pixels a side and 50 megapixels in all, at least one pixel each way.
error::Result<error::Unit> validate_dimensions(std::uint32_t width, std::uint32_t height);

// Size, type by signature, header dimensions, the dimension rule, then the hash.
error::Result<InspectedImage> inspect_image_bytes(std::span<const std::uint8_t> bytes);

}  // namespace security::image_policy
