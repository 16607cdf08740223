// Minimal image headers built in memory for the image tests, benchmarks and fuzz seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace image_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Each int is narrowed to its low byte, so callers pass values from 0 to 255.
inline void put(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
inline void put(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
// Only the low 16 bits of v are written, most significant byte first.
inline void be16(Bytes& out, std::uint32_t v) {
  put(out, {int(v >> 8 & 0xFF), int(v & 0xFF)});
}
inline void be32(Bytes& out, std::uint32_t v) {
  put(out, {int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
}
inline void le16(Bytes& out, std::uint32_t v) {
  put(out, {int(v & 0xFF), int(v >> 8 & 0xFF)});
}
inline void le24(Bytes& out, std::uint32_t v) {
  put(out, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)});
}
// Low half first, each half little-endian: 0x01020304 gives 04 03 02 01.
inline void le32(Bytes& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

// Signature, IHDR (CRC left zero: readers do not need it) and the start of an IDAT chunk.
inline Bytes png(std::uint32_t width, std::uint32_t height, int colour_type = 6, int depth = 8) {
  Bytes out;
  put(out, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  // 13 is the IHDR payload length: width 4, height 4 and the five single bytes.
  be32(out, 13);
  put(out, "IHDR");
  be32(out, width);
  be32(out, height);
  put(out, {depth, colour_type, 0, 0, 0});
  be32(out, 0);
  // The IDAT length claims 100 bytes although only two follow, so the data is cut off.
  be32(out, 100);
  put(out, "IDAT");
  put(out, {0x78, 0x9C});
  return out;
}

// SOI, an APP0 segment, a baseline frame header with three components, and the start of a scan.
inline Bytes jpeg(std::uint32_t width, std::uint32_t height, int frame_marker = 0xC0) {
  Bytes out;
  put(out, {0xFF, 0xD8, 0xFF, 0xE0});
  // 16 counts the length field itself: 2 + "JFIF" 4 + 10 bytes.
  be16(out, 16);
  put(out, "JFIF");
  put(out, {0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  put(out, {0xFF, frame_marker});
  // 17 is 2 for the length, 1 for precision, 4 for height then width, and 10 for the component
  // count and three component triples.
  be16(out, 17);
  put(out, {8});
  be16(out, height);
  be16(out, width);
  put(out, {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  put(out, {0xFF, 0xDA});
  // 12 is the length field's 2 plus the 10 bytes that follow.
  be16(out, 12);
  put(out, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0});
  return out;
}

inline Bytes riff(const Bytes& chunks) {
  Bytes out;
  put(out, "RIFF");
  // The RIFF size counts the "WEBP" tag and the chunks but not the first eight bytes.
  le32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  put(out, "WEBP");
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

inline Bytes chunk(std::string_view tag, const Bytes& payload) {
  Bytes out;
  put(out, tag);
  le32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  // The size field keeps the odd length while a zero pads the chunk: the three-byte ALPH payload
  // gives a 12-byte chunk.
  if (payload.size() % 2 == 1) out.push_back(0);
  return out;
}

inline Bytes vp8_payload(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  // Key frame, version 0, shown, first partition of 4 bytes.
  le24(out, (4u << 5) | (1u << 4));
  put(out, {0x9D, 0x01, 0x2A});
  le16(out, width);
  le16(out, height);
  put(out, {0, 0, 0, 0, 0, 0});
  return out;
}

inline Bytes vp8l_payload(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  put(out, {0x2F});
  // Width - 1 sits in the low 14 bits and height - 1 from bit 14 up: for 100 x 50 that is 99 | 49
  // << 14 | 1 << 28.
  le32(out, (width - 1) | ((height - 1) << 14) | (1u << 28));
  put(out, {0, 0, 0});
  return out;
}

// flags fill the first byte and three zero bytes follow; the sizes are stored minus one in 24 bits
// each.
inline Bytes vp8x_payload(std::uint32_t width, std::uint32_t height, int flags = 0) {
  Bytes out;
  put(out, {flags, 0, 0, 0});
  le24(out, width - 1);
  le24(out, height - 1);
  return out;
}

inline Bytes webp_lossy(std::uint32_t w, std::uint32_t h) {
  return riff(chunk("VP8 ", vp8_payload(w, h)));
}
inline Bytes webp_lossless(std::uint32_t w, std::uint32_t h) {
  return riff(chunk("VP8L", vp8l_payload(w, h)));
}
// Chunks are laid out in the order VP8X, ALPH, then the lossy frame.
inline Bytes webp_extended(std::uint32_t w, std::uint32_t h) {
  Bytes chunks = chunk("VP8X", vp8x_payload(w, h, 0x10));
  const Bytes alpha = chunk("ALPH", {0, 1, 2});
  const Bytes frame = chunk("VP8 ", vp8_payload(w, h));
  chunks.insert(chunks.end(), alpha.begin(), alpha.end());
  chunks.insert(chunks.end(), frame.begin(), frame.end());
  return riff(chunks);
}

}  // namespace image_fixtures
