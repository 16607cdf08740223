// The URL Standard's percent-encode sets, percent-encoding and percent-decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace url {

enum class EncodeSet : std::uint8_t {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the byte, percent-encoded when it is in the set (every non-ASCII byte is).
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces every "%" followed by two hexadecimal digits by the byte they name.
std::string percent_decode(std::string_view text);

bool is_hex_digit(unsigned char c);
int hex_value(unsigned char c);

}  // namespace url
