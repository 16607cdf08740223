#include "domain/text_rule.h"

#include <cstdint>
#include <optional>

namespace domain {
namespace {

// Decodes one scalar value at `at` and advances past it; nullopt for ill-formed UTF-8 (overlong
// forms, surrogates, values above U+10FFFF, cut-off sequences).
std::optional<char32_t> next_scalar(std::string_view s, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t c = byte(at + i);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return value;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool text_passes(std::string_view text, std::size_t max_chars) {
  std::size_t count = 0;
  char32_t last = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = next_scalar(text, at);
    if (!c || is_control(*c)) return false;
    if (count == 0 && is_white_space(*c)) return false;
    if (++count > max_chars) return false;
    last = *c;
  }
  return count >= 1 && !is_white_space(last);
}

}  // namespace domain
