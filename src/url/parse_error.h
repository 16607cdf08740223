// The failures of URL parsing and their texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "error/expected.h"

namespace url {

enum class ParseError : std::uint8_t {
  empty_host,
  invalid_international_domain_name,
  invalid_port_number,
  invalid_ipv4_address,
  invalid_ipv6_address,
  invalid_domain_character,
  relative_url_without_base,
  relative_url_with_cannot_be_a_base_base,
  overflow,
};

// The text that the rest of the system passes on to the user unchanged.
std::string_view message(ParseError failure);

template <class T>
using ParseResult = error::Expected<T, ParseError>;

}  // namespace url
