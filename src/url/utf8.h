// UTF-8 decoding and encoding as the Encoding Standard defines them (invalid bytes become U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace url::utf8 {

bool is_ascii(std::string_view text);

// True when every byte sequence of the text is well-formed UTF-8.
bool is_valid(std::string_view text);

// Each maximal invalid subsequence becomes one U+FFFD.
std::u32string decode(std::string_view text);

void append(std::string& out, char32_t code_point);
std::string encode(std::u32string_view code_points);

// The text with every invalid subsequence replaced by U+FFFD.
std::string to_scalar_values(std::string_view text);

}  // namespace url::utf8
