/*
 * Identifies an image format by comparing the buffer's leading bytes with a fixed table of
 * signatures in table order, and returns the first matching row's type or nothing.
 */
#include "security/image_signature.h"

#include <array>
#include <string_view>

namespace security::image_signature {
namespace {

// A pattern byte of -1 matches any byte.
struct Row {
  // Stored as int so that kAny can sit among byte values; slots past `length` stay zero and are
  // never compared.
  std::array<int, 12> pattern;
  std::size_t length;
  ImageType type;
};

// No byte value from 0 to 255 equals this, so only wildcard slots are skipped.
constexpr int kAny = -1;

// Order matters: the first matching row decides.
constexpr std::array kRows = {
    Row{{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 8, ImageType::Png},
    Row{{0xFF, 0xD8, 0xFF}, 3, ImageType::Jpeg},
    Row{{'G', 'I', 'F', '8', '9', 'a'}, 6, ImageType::Gif},
    Row{{'G', 'I', 'F', '8', '7', 'a'}, 6, ImageType::Gif},
    Row{{'R', 'I', 'F', 'F', kAny, kAny, kAny, kAny, 'W', 'E', 'B', 'P'}, 12, ImageType::Webp},
    Row{{0x4D, 0x4D, 0x00, 0x2A}, 4, ImageType::Tiff},
    Row{{0x49, 0x49, 0x2A, 0x00}, 4, ImageType::Tiff},
    Row{{'D', 'D', 'S', ' '}, 4, ImageType::Dds},
    Row{{'B', 'M'}, 2, ImageType::Bmp},
    Row{{0x00, 0x00, 0x01, 0x00}, 4, ImageType::Ico},
    Row{{'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E'}, 10, ImageType::RadianceHdr},
    Row{{0x00, 0x00, kAny, kAny, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}, 12, ImageType::Avif},
    Row{{0x76, 0x2F, 0x31, 0x01}, 4, ImageType::OpenExr},
    Row{{'q', 'o', 'i', 'f'}, 4, ImageType::Qoi},
    Row{{'P', '1'}, 2, ImageType::Pnm},
    Row{{'P', '2'}, 2, ImageType::Pnm},
    Row{{'P', '3'}, 2, ImageType::Pnm},
    Row{{'P', '4'}, 2, ImageType::Pnm},
    Row{{'P', '5'}, 2, ImageType::Pnm},
    Row{{'P', '6'}, 2, ImageType::Pnm},
    Row{{'P', '7'}, 2, ImageType::Pnm},
    Row{{'f', 'a', 'r', 'b', 'f', 'e', 'l', 'd'}, 8, ImageType::Farbfeld},
};

bool matches(const Row& row, std::span<const std::uint8_t> bytes) {
  // A buffer shorter than the row never matches, so a 5-byte buffer cannot be WebP. Wildcards skip
  // bytes that vary between files, such as the four RIFF size bytes of WebP.
  if (bytes.size() < row.length) return false;
  for (std::size_t i = 0; i < row.length; ++i) {
    if (row.pattern[i] != kAny && row.pattern[i] != bytes[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<ImageType> detect(std::span<const std::uint8_t> bytes) {
  for (const Row& row : kRows) {
    if (matches(row, bytes)) return row.type;
  }
  // Reached by empty input too, since every row has a nonzero length.
  return std::nullopt;
}

}  // namespace security::image_signature
