/*
 * Walks the bytes with text::decode_at and stops at the first fault, describing it by its starting
 * index.
 */
#include "commands/utf8_check.h"

#include <string_view>

#include "text/utf8.h"

namespace commands {

std::optional<std::string> utf8_fault(std::span<const std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t i = 0; i < view.size();) {
    // The loop advances only by d.length, so it depends on each valid decode reporting a length of
    // at least 1.
    const text::Decoded d = text::decode_at(view, i);
    if (d.valid) {
      i += d.length;
    } else if (d.truncated) {
      // The bytes end inside a sequence; for example, a lone lead byte as the last byte is
      // reported at its own index.
      return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    } else {
      return "invalid utf-8 sequence of " + std::to_string(d.length) + " bytes from index " +
             std::to_string(i);
    }
  }
  return std::nullopt;
}

}  // namespace commands
