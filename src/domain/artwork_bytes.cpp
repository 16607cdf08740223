/*
 * Checks downloaded artwork against its manifest entry in a fixed order: length, image inspection,
 * MIME type, dimensions, then SHA-256. The first mismatch is returned and the later checks do not
 * run.
 */
#include "domain/artwork_bytes.h"

#include "error/codes.h"
#include "security/image_policy.h"

namespace domain::manifest {

error::Result<error::Unit> validate_artwork_bytes(std::span<const std::uint8_t> bytes,
                                                  const ThemeArtwork& artwork) {
  // The size must equal the manifest's count exactly. Empty buffers and buffers over
  // kMaxArtworkBytes fail even when the manifest states the same size.
  if (bytes.empty() || bytes.size() > kMaxArtworkBytes || bytes.size() != artwork.bytes) {
    return error::fail(error::code::IMAGE_BYTE_LENGTH_MISMATCH,
                       "Artwork byte length does not match its manifest.");
  }
  auto image = security::image_policy::inspect_image_bytes(bytes);
  // An inspection failure keeps the image policy's own error.
  if (!image) return error::fail(std::move(image).error());
  if (image->mime != artwork.mime) {
    return error::fail(error::code::IMAGE_MIME_MISMATCH,
                       "Expected " + artwork.mime + ", detected " + image->mime + ".");
  }
  if (image->width != artwork.width || image->height != artwork.height) {
    return error::fail(error::code::IMAGE_DIMENSIONS_MISMATCH,
                       "Artwork dimensions do not match its manifest.");
  }
  // The digests are compared as strings. The manifest's digest is lowercase hex, so a match needs
  // the inspected digest in that same form.
  if (image->sha256 != artwork.sha256) {
    return error::fail(error::code::IMAGE_HASH_MISMATCH,
                       "Artwork SHA-256 does not match its manifest.");
  }
  return error::Unit{};
}

}  // namespace domain::manifest
