// UTF-8 checks, and the Encoding Standard's decoding of invalid input to U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace url::utf8 {

bool is_ascii(std::string_view text);

// True when every byte sequence of the text is well-formed UTF-8.
bool is_valid(std::string_view text);

// The text with every maximal invalid subsequence replaced by one U+FFFD.
std::string to_scalar_values(std::string_view text);

}  // namespace url::utf8
