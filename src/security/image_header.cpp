/*
 * Reads image width and height from the header bytes of PNG, JPEG and WebP buffers without
 * decoding any pixel data. Each public reader checks the header fields it passes against its
 * format's rules and returns either Dimensions or a one-line fault message. The byte readers below
 * do no bounds checks, so every caller proves the bytes exist first. WebP walks RIFF chunks
 * through chunk_at and payload_of, which limit reads to the smaller of the buffer and the declared
 * container, then passes a VP8 or VP8L payload to its own reader.
 */
#include "security/image_header.h"

#include <algorithm>
#include <string_view>

namespace security::image_header {
namespace {

using Bytes = std::span<const std::uint8_t>;

error::Unexpected<std::string> fault(std::string message) {
  return {std::move(message)};
}

// The caller must have checked that `at` plus the field width lies inside `b`. Example: bytes 01
// 02 read as be16 give 258 and as le16 give 513.
std::uint32_t be16(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t be32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint32_t le16(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}
std::uint32_t le24(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16);
}
std::uint32_t le32(Bytes b, std::size_t at) {
  return le24(b, at) | (std::uint32_t{b[at + 3]} << 24);
}

// Compares the tag byte for byte starting at `at`; at least tag.size() bytes must remain there.
bool tag_is(Bytes b, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char t, std::uint8_t c) { return static_cast<std::uint8_t>(t) == c; });
}

// Allowed bit depths per PNG colour type (PNG standard, table 11.1), as bit masks.
bool png_depth_allowed(std::uint8_t colour_type, std::uint8_t depth) {
  const auto bit = [](int d) { return 1u << d; };
  unsigned allowed = 0;
  switch (colour_type) {
    case 0:
      allowed = bit(1) | bit(2) | bit(4) | bit(8) | bit(16);
      break;
    case 3:
      allowed = bit(1) | bit(2) | bit(4) | bit(8);
      break;
    case 2:
    case 4:
    case 6:
      allowed = bit(8) | bit(16);
      break;
    default:
      return false;
  }
  // depth <= 16 is tested first because bit(depth) with a shift of 32 or more is undefined. Colour
  // type 3 with depth 16 fails, since its mask has no bit 16.
  return depth <= 16 && (allowed & bit(depth)) != 0;
}

// VP8 key-frame header (RFC 6386, section 9.1): frame tag, start code, then the two sizes.
Read read_vp8(Bytes payload, std::uint64_t declared) {
  // Both checks are needed: `declared` is the chunk's stated size, while `payload` is shorter when
  // the buffer ends early.
  if (declared < 10) return fault("WebP VP8 chunk is too small for a frame header");
  if (payload.size() < 10) return fault("WebP VP8 frame header is truncated");
  // Bit 0 of the tag is 0 for a key frame, bits 1–3 hold the version, bit 4 the show flag and bits
  // 5–23 the first partition size. Example: tag 0x000150 is a shown key frame of version 0 with
  // partition size 10.
  const std::uint32_t tag = le24(payload, 0);
  if ((tag & 1) != 0) return fault("WebP VP8 data does not start with a key frame");
  if (((tag >> 1) & 7) > 3) return fault("WebP VP8 frame has an unknown version");
  if (((tag >> 4) & 1) == 0) return fault("WebP VP8 frame is not meant to be shown");
  if ((tag >> 5) >= declared) return fault("WebP VP8 partition size exceeds its chunk");
  if (payload[3] != 0x9D || payload[4] != 0x01 || payload[5] != 0x2A) {
    return fault("WebP VP8 start code is missing");
  }
  return Dimensions{le16(payload, 6) & 0x3FFF, le16(payload, 8) & 0x3FFF};
}

// VP8L header (WebP lossless bitstream format, section 3.2).
Read read_vp8l(Bytes payload, std::uint64_t declared) {
  if (declared < 5) return fault("WebP VP8L chunk is too small for its header");
  if (payload.size() < 5) return fault("WebP VP8L header is truncated");
  if (payload[0] != 0x2F) return fault("WebP VP8L signature is missing");
  // After the signature byte, 32 little-endian bits hold width−1 in bits 0–13, height−1 in bits
  // 14–27 and a version in bits 29–31; bit 28 is not read. A field of 0x3FFF gives 16384.
  const std::uint32_t bits = le32(payload, 1);
  if ((bits >> 29) != 0) return fault("WebP VP8L header has an unknown version");
  return Dimensions{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
}

struct Chunk {
  std::uint64_t payload_start;
  std::uint64_t size;
  std::uint64_t end;  // end of the payload without its padding byte
};

// Reads the chunk header at `at`. The chunk must fit inside the RIFF container that `riff_end`
// ends; its payload may run past the buffer (truncated pixel data is the caller's concern).
error::Expected<Chunk, std::string> chunk_at(Bytes b, std::uint64_t at, std::uint64_t riff_end,
                                             std::uint64_t available) {
  // Only the 8-byte header (tag, then little-endian size) must be present, so callers may read the
  // tag at `at` once this succeeds. The sums are 64-bit, so a size near 4 GiB cannot wrap.
  if (at + 8 > available) return fault("WebP header is truncated before its image data");
  const std::uint64_t size = le32(b, static_cast<std::size_t>(at) + 4);
  const std::uint64_t end = at + 8 + size;
  if (end > riff_end) return fault("WebP chunk size exceeds its RIFF container");
  return Chunk{at + 8, size, end};
}

// Returns the part of the payload that is present: with payload_start 20, end 120 and available 50
// it yields 30 bytes. chunk_at keeps payload_start at or below available, so the subtraction
// cannot underflow.
Bytes payload_of(Bytes b, const Chunk& c, std::uint64_t available) {
  const std::uint64_t stop = std::min(c.end, available);
  return b.subspan(static_cast<std::size_t>(c.payload_start),
                   static_cast<std::size_t>(stop - c.payload_start));
}

}  // namespace

// The IHDR layout is fixed: length at 8, type at 12, width at 16, height at 20, then depth, colour
// type, compression, filter and interlace at 24–28.
Read read_png(Bytes b) {
  // Signature (8), IHDR length and type (8), IHDR data (13).
  if (b.size() < 29) return fault("PNG header is truncated");
  if (!tag_is(b, 12, "IHDR")) return fault("PNG does not start with an IHDR chunk");
  if (be32(b, 8) != 13) return fault("PNG IHDR chunk does not have length 13");
  const std::uint8_t depth = b[24];
  const std::uint8_t colour_type = b[25];
  if (!png_depth_allowed(colour_type, depth)) {
    return fault("PNG IHDR has an invalid colour type and bit depth");
  }
  if (b[26] != 0 || b[27] != 0 || b[28] > 1) {
    return fault("PNG IHDR has an unknown compression, filter or interlace method");
  }
  return Dimensions{be32(b, 16), be32(b, 20)};
}

// Walks marker segments until the first frame header. A segment length counts its own two bytes
// but not the marker, so at += length lands on the next marker.
Read read_jpeg(Bytes b) {
  std::size_t at = 2;  // after SOI
  while (true) {
    if (at >= b.size()) return fault("JPEG ends before its frame header");
    if (b[at] != 0xFF) return fault("JPEG marker expected at offset " + std::to_string(at));
    while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) return fault("JPEG ends before its frame header");
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) return fault("JPEG ends before its frame header");
    if (marker == 0xDA) return fault("JPEG scan starts before its frame header");
    if (marker == 0x00 || marker == 0xD8) {
      return fault("JPEG has an invalid marker at offset " + std::to_string(at - 1));
    }
    if (at + 2 > b.size()) return fault("JPEG segment length is truncated");
    const std::size_t length = be16(b, at);
    if (length < 2) return fault("JPEG segment length is too small");
    // The check above keeps at at most size − 2, so size − at cannot underflow.
    if (length > b.size() - at) return fault("JPEG segment length exceeds the data");
    // After its length the frame header holds precision (1), height (2), width (2) and a component
    // count (1), then 3 bytes per component, so one component gives length 11.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8) return fault("JPEG frame header is too short");
      const std::size_t components = b[at + 7];
      if (components == 0 || length != 8 + 3 * components) {
        return fault("JPEG frame header length does not match its components");
      }
      return Dimensions{be16(b, at + 5), be16(b, at + 3)};
    }
    at += length;
  }
}

// RIFF size counts everything after its 8-byte prefix, so the container ends at 8 + riff_size and
// later bytes are ignored. A 1000-byte buffer with riff_size 500 has riff_end and available both
// at 508.
Read read_webp(Bytes b) {
  if (b.size() < 12) return fault("WebP header is truncated");
  const std::uint64_t riff_size = le32(b, 4);
  if (riff_size < 12) return fault("WebP RIFF size is too small");
  const std::uint64_t riff_end = 8 + riff_size;
  const std::uint64_t available = std::min<std::uint64_t>(b.size(), riff_end);

  auto first = chunk_at(b, 12, riff_end, available);
  if (!first) return fault(std::move(first).error());
  const std::size_t first_tag = 12;
  if (tag_is(b, first_tag, "VP8 ")) return read_vp8(payload_of(b, *first, available), first->size);
  if (tag_is(b, first_tag, "VP8L")) return read_vp8l(payload_of(b, *first, available), first->size);
  if (!tag_is(b, first_tag, "VP8X")) return fault("WebP has no VP8, VP8L or VP8X chunk first");

  // Extended format: the canvas size is in VP8X; a still image's frame must agree with it.
  if (first->size != 10) return fault("WebP VP8X chunk does not have size 10");
  if (first->end > available) return fault("WebP VP8X chunk is truncated");
  const auto flags = b[20];
  const Dimensions canvas{le24(b, 24) + 1, le24(b, 27) + 1};
  // Each side can reach 2^24, so the product is taken in 64 bits before it is compared with the
  // 32-bit limit.
  if (std::uint64_t{canvas.width} * canvas.height > 0xFFFFFFFFull) {
    return fault("WebP canvas is larger than the format allows");
  }
  if ((flags & 0x02) != 0) return canvas;  // animated: frames live in ANMF chunks

  // Walk past the optional chunks (ICCP, ALPH, EXIF, XMP ...) to the frame itself.
  for (std::uint64_t at = first->end;;) {
    auto chunk = chunk_at(b, at, riff_end, available);
    if (!chunk) return fault(std::move(chunk).error());
    const auto tag = static_cast<std::size_t>(at);
    if (tag_is(b, tag, "ANMF")) return fault("WebP has an animation frame but no animation flag");
    const bool lossy = tag_is(b, tag, "VP8 ");
    if (lossy || tag_is(b, tag, "VP8L")) {
      const Bytes payload = payload_of(b, *chunk, available);
      Read frame = lossy ? read_vp8(payload, chunk->size) : read_vp8l(payload, chunk->size);
      if (frame && *frame != canvas) return fault("WebP image size does not match its canvas");
      return frame;
    }
    // An odd-sized payload is followed by one padding byte: a 13-byte chunk at 30 puts the next
    // header at 30 + 8 + 13 + 1 = 52.
    at = chunk->end + (chunk->size & 1);
  }
}

}  // namespace security::image_header
