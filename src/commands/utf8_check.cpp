#include "commands/utf8_check.h"

namespace commands {

std::optional<std::string> utf8_fault(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte (RFC 3629 table)
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
    }
    for (std::size_t j = 1; j <= need; ++j) {
      if (i + j == bytes.size()) {
        return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      }
      const std::uint8_t next = bytes[i + j];
      const std::uint8_t lo = j == 1 ? low : 0x80, hi = j == 1 ? high : 0xBF;
      if (next < lo || next > hi) {
        return "invalid utf-8 sequence of " + std::to_string(j) + " bytes from index " +
               std::to_string(i);
      }
    }
    i += need + 1;
  }
  return std::nullopt;
}

}  // namespace commands
