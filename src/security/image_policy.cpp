#include "security/image_policy.h"

#include "error/codes.h"
#include "security/image_header.h"
#include "security/image_signature.h"
#include "security/sha256.h"

namespace security::image_policy {
namespace {

using image_signature::ImageType;

constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = 50'000'000;

struct Kind {
  const char* mime;
  const char* extension;
  image_header::Read (*read)(std::span<const std::uint8_t>);
};

const Kind* accepted_kind(ImageType type) {
  static constexpr Kind kPng{"image/png", "png", &image_header::read_png};
  static constexpr Kind kJpeg{"image/jpeg", "jpg", &image_header::read_jpeg};
  static constexpr Kind kWebp{"image/webp", "webp", &image_header::read_webp};
  switch (type) {
    case ImageType::Png:
      return &kPng;
    case ImageType::Jpeg:
      return &kJpeg;
    case ImageType::Webp:
      return &kWebp;
    default:
      return nullptr;
  }
}

}  // namespace

error::Result<error::Unit> validate_dimensions(std::uint32_t width, std::uint32_t height) {
  if (width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide &&
      std::uint64_t{width} * height <= kMaxPixels) {
    return error::Unit{};
  }
  return error::fail(error::code::IMAGE_DIMENSIONS_OUT_OF_RANGE,
                     "Artwork dimensions exceed the 16384 pixel side or 50 megapixel limit.");
}

error::Result<InspectedImage> inspect_image_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxArtworkBytes) {
    return error::fail(error::code::IMAGE_SIZE_OUT_OF_RANGE,
                       "Artwork must be between 1 byte and 16 MiB.");
  }
  const auto type = image_signature::detect(bytes);
  if (!type)
    return error::fail(error::code::INVALID_IMAGE_DATA, "The image format could not be determined");
  const Kind* kind = accepted_kind(*type);
  if (kind == nullptr) {
    return error::fail(error::code::UNSUPPORTED_IMAGE_TYPE, "Artwork must be PNG, JPEG, or WebP.");
  }
  auto dimensions = kind->read(bytes);
  if (!dimensions)
    return error::fail(error::code::INVALID_IMAGE_DATA, std::move(dimensions).error());
  if (auto rule = validate_dimensions(dimensions->width, dimensions->height); !rule) {
    return error::fail(std::move(rule).error());
  }
  return InspectedImage{sha256_hex(bytes), kind->mime, kind->extension, dimensions->width,
                        dimensions->height};
}

}  // namespace security::image_policy
