// IPv4 and IPv6 addresses: the URL Standard's parsers and serialisers for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "url/parse_error.h"

namespace url {

struct Ipv4Address {
  std::uint32_t value = 0;  // the first octet in the most significant byte

  static Ipv4Address from_octets(const std::array<std::uint8_t, 4>& octets);
  std::array<std::uint8_t, 4> octets() const;
  friend bool operator==(Ipv4Address, Ipv4Address) = default;
};

struct Ipv6Address {
  std::array<std::uint16_t, 8> pieces{};

  static Ipv6Address from_octets(const std::array<std::uint8_t, 16>& octets);
  friend bool operator==(const Ipv6Address&, const Ipv6Address&) = default;
};

using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// Dotted decimal without leading zeros.
std::string to_string(Ipv4Address address);
// RFC 5952 form in hexadecimal groups: lowercase, no leading zeros, the first longest run of two
// or more zero groups as "::"; no brackets.
std::string to_string(const Ipv6Address& address);

// True when the last dot-separated part of a domain reads as a number (so the domain must be
// an IPv4 address).
bool ends_in_a_number(std::string_view domain);

// Every number form of the URL Standard: decimal, octal with a leading 0, hexadecimal with 0x,
// one to four parts.
ParseResult<Ipv4Address> parse_ipv4(std::string_view text);

// The text between the brackets.
ParseResult<Ipv6Address> parse_ipv6(std::string_view text);

}  // namespace url
