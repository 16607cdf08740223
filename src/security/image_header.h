// Header-only readers of PNG, JPEG and WebP dimensions; pixel data is never looked at.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "error/expected.h"

namespace security::image_header {

struct Dimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

// Each reader expects a buffer that already matched its format's signature. A failure is the
// reader's description of the fault in the header.
using Read = error::Expected<Dimensions, std::string>;

Read read_png(std::span<const std::uint8_t> bytes);
Read read_jpeg(std::span<const std::uint8_t> bytes);
Read read_webp(std::span<const std::uint8_t> bytes);

}  // namespace security::image_header
