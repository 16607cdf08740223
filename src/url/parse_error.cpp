/*
 * Maps each ParseError to the fixed text that message() returns. A value outside the listed
 * enumerators falls out of the switch and gets the generic text at the end.
 */
#include "url/parse_error.h"

namespace url {

std::string_view message(ParseError failure) {
  switch (failure) {
    case ParseError::empty_host:
      return "empty host";
    case ParseError::invalid_international_domain_name:
      return "invalid international domain name";
    case ParseError::invalid_port_number:
      return "invalid port number";
    case ParseError::invalid_ipv4_address:
      return "invalid IPv4 address";
    case ParseError::invalid_ipv6_address:
      return "invalid IPv6 address";
    case ParseError::invalid_domain_character:
      return "invalid domain character";
    case ParseError::relative_url_without_base:
      return "relative URL without a base";
    case ParseError::relative_url_with_cannot_be_a_base_base:
      return "relative URL with a cannot-be-a-base base";
    case ParseError::overflow:
      // Matches the size check in parse, which rejects input longer than the largest 32-bit
      // unsigned value before parsing starts.
      return "URLs more than 4 GB are not supported";
  }
  return "invalid URL";
}

}  // namespace url
