// The one UTF-8 decoder and encoder of the native side, and the text rules built on it: one
// scalar at a time, validity, lossy decoding, White_Space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// One decoded sequence: a scalar value, or an invalid maximal subpart.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes consumed; 0 only at the end of the input
  bool valid = false;
  bool truncated = false;  // the input ended inside a sequence that was well-formed so far
};

// Decodes the sequence that begins at `at` (< bytes.size()). Well-formed means RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF. An invalid sequence consumes its maximal
// subpart: the longest prefix that could still begin a well-formed sequence, or one byte (the
// Encoding Standard's decoder, which the URL parser and the JSON reader follow too). Inline: the
// JSON reader and the URL parser check every non-ASCII string with it.
inline Decoded decode_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t need = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  std::size_t i = at + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= bytes.size()) return {0, i - at, false, true};
    const std::uint8_t b = byte(i);
    if (b < low || b > high) return {0, i - at, false};
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, i - at, true};
}

// True when every byte is ASCII.
bool is_ascii(std::string_view bytes);

// True when the bytes are well-formed UTF-8 throughout.
inline bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Decoded d = decode_at(bytes, at);
    if (!d.valid) return false;
    at += d.length;
  }
  return true;
}

// Appends the UTF-8 form of a scalar value (a code point that is no surrogate, at most U+10FFFF).
inline void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t c);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD (the Unicode
// "substitution of maximal subparts" practice), so the result is always valid UTF-8.
std::string decode_utf8_lossy(std::string_view bytes);

// Removes Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values of valid UTF-8, or nullopt when the text is not valid UTF-8.
std::optional<std::size_t> count_scalars(std::string_view text);

}  // namespace text
