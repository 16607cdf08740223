/*
 * Decides what an artwork buffer is and whether it agrees with its manifest entry.
 * inspect_image_bytes gets the type from the leading bytes and maps accepted types to a Kind. That
 * Kind's reader supplies the header dimensions; the dimension rule is then applied, and the buffer
 * is hashed last. validate_artwork_bytes runs that inspection and compares the result field by
 * field with a ThemeArtwork.
 */
#include "security/image_policy.h"

#include "error/codes.h"
#include "security/image_header.h"
#include "security/image_signature.h"
#include "security/sha256.h"

namespace security::image_policy {
namespace {

using image_signature::ImageType;

struct Kind {
  const char* mime;
  const char* extension;
  image_header::Read (*read)(std::span<const std::uint8_t>);
};

// The Kind objects are static, so the returned pointer stays valid for the whole program. Types
// that detect knows but that are not listed here, such as Gif or Tiff, yield nullptr.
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

error::Result<InspectedImage> inspect_image_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > domain::manifest::kMaxArtworkBytes) {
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
  // The reader's own fault message becomes the INVALID_IMAGE_DATA text.
  if (!dimensions)
    return error::fail(error::code::INVALID_IMAGE_DATA, std::move(dimensions).error());
  if (auto rule = domain::manifest::validate_dimensions(dimensions->width, dimensions->height);
      !rule) {
    return error::fail(std::move(rule).error());
  }
  // The hash covers the whole buffer and is computed only after every check has passed.
  return InspectedImage{sha256_hex(bytes), kind->mime, kind->extension, dimensions->width,
                        dimensions->height};
}

error::Result<error::Unit> validate_artwork_bytes(std::span<const std::uint8_t> bytes,
                                                  const domain::manifest::ThemeArtwork& artwork) {
  // Length is compared with the manifest before any parsing, so a buffer that is both the wrong
  // length and malformed reports the length error.
  if (bytes.empty() || bytes.size() > domain::manifest::kMaxArtworkBytes ||
      bytes.size() != artwork.bytes) {
    return error::fail(error::code::IMAGE_BYTE_LENGTH_MISMATCH,
                       "Artwork byte length does not match its manifest.");
  }
  auto image = inspect_image_bytes(bytes);
  if (!image) return error::fail(std::move(image).error());
  // Mime, then dimensions, then hash: the first mismatch decides the error code.
  if (image->mime != artwork.mime) {
    return error::fail(error::code::IMAGE_MIME_MISMATCH,
                       "Expected " + artwork.mime + ", detected " + image->mime + ".");
  }
  if (image->width != artwork.width || image->height != artwork.height) {
    return error::fail(error::code::IMAGE_DIMENSIONS_MISMATCH,
                       "Artwork dimensions do not match its manifest.");
  }
  if (image->sha256 != artwork.sha256) {
    return error::fail(error::code::IMAGE_HASH_MISMATCH,
                       "Artwork SHA-256 does not match its manifest.");
  }
  return error::Unit{};
}

}  // namespace security::image_policy
