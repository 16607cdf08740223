// Image types told apart by the first bytes of a buffer, including the types that are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace security::image_signature {

enum class ImageType {
  Png,
  Jpeg,
  Gif,
  Webp,
  Tiff,
  Dds,
  Bmp,
  Ico,
  RadianceHdr,
  Avif,
  OpenExr,
  Qoi,
  Pnm,
  Farbfeld,
};

// The type of the first signature row that matches, or nullopt when none does.
std::optional<ImageType> detect(std::span<const std::uint8_t> bytes);

}  // namespace security::image_signature
