// Text functions of the engine bridge: lossy UTF-8 decoding and Unicode White_Space trimming.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t c);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD (the Unicode
// "substitution of maximal subparts" practice), so the result is always valid UTF-8.
std::string decode_utf8_lossy(std::string_view bytes);

// Removes Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values of valid UTF-8, or nullopt when the text is not valid UTF-8.
std::optional<std::size_t> count_scalars(std::string_view text);

}  // namespace platform
