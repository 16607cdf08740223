// UTF-8 decoding shared by every text rule: one scalar at a time, lossy decoding, White_Space.
#pragma once

#include <cstddef>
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

// Decodes the sequence that begins at `at` (< bytes.size()). An invalid sequence consumes its
// maximal subpart: the longest prefix that could still begin a well-formed sequence, or one byte.
Decoded decode_at(std::string_view bytes, std::size_t at);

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
