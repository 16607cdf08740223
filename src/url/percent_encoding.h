// The URL Standard's percent-encode sets, percent-encoding and percent-decoding.
#pragma once

#include <array>
#include <cstddef>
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

namespace detail {

// What each set adds to the C0 controls and U+007F, in the order of EncodeSet.
inline constexpr std::string_view kEncodeSetExtras[] = {
    "",                            // c0_control
    " \"<>`",                      // fragment
    " \"#<>",                      // query
    " \"#<>'",                     // special_query
    " \"#<>?^`{}",                 // path
    " \"#<>?^`{}/:;=@[\\]|",       // userinfo
    " \"#<>?^`{}/:;=@[\\]|$%&+,",  // component
};

constexpr std::array<std::uint8_t, 128> make_encode_set_bits() {
  std::array<std::uint8_t, 128> bits{};
  for (std::size_t set = 0; set < std::size(kEncodeSetExtras); ++set) {
    const auto bit = static_cast<std::uint8_t>(1U << set);
    for (std::size_t c = 0; c < 0x20; ++c) bits[c] |= bit;
    bits[0x7F] |= bit;
    for (char c : kEncodeSetExtras[set]) bits[static_cast<unsigned char>(c)] |= bit;
  }
  return bits;
}

// One bit per set for each ASCII byte; every non-ASCII byte is in every set.
inline constexpr std::array<std::uint8_t, 128> kEncodeSetBits = make_encode_set_bits();

}  // namespace detail

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return byte >= 0x80 || (detail::kEncodeSetBits[byte] >> static_cast<unsigned>(set) & 1U) != 0;
}

// Appends the byte, percent-encoded when it is in the set (every non-ASCII byte is).
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces every "%" followed by two hexadecimal digits by the byte they name.
std::string percent_decode(std::string_view text);

bool is_hex_digit(unsigned char c);
int hex_value(unsigned char c);

}  // namespace url
