/*
 * Parses a URL's host into a Host value: a bracketed IPv6 literal, an opaque host for non-special
 * URLs, or a domain. A domain is percent-decoded, mapped to ASCII and checked for forbidden
 * characters, then turned into an IPv4 address when its last label is numeric. The Host factories
 * keep the serialised text beside the parsed address.
 */
#include "url/host.h"

#include <utility>

#include "url/idna.h"
#include "url/percent_encoding.h"

namespace url {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
ParseResult<Host> parse_opaque_host(std::string_view input) {
  // Forbidden characters are judged on the raw input before percent-encoding; % itself is allowed
  // here.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return error::unexpected(ParseError::invalid_domain_character);
    }
  }
  // An empty opaque host becomes the empty host, not an opaque host with no text.
  if (input.empty()) return Host::empty();
  std::string text;
  text.reserve(input.size());
  append_encoded(text, input, EncodeSet::c0_control);
  return Host::opaque(std::move(text));
}

}  // namespace

Host Host::domain(std::string ascii) {
  return Host(HostKind::domain, std::move(ascii));
}
Host Host::opaque(std::string text) {
  return Host(HostKind::opaque, std::move(text));
}
Host Host::empty() {
  return Host(HostKind::empty, std::string());
}

Host Host::ipv4(Ipv4Address address) {
  Host host(HostKind::ipv4, to_string(address));
  host.ipv4_ = address;
  return host;
}

Host Host::ipv6(const Ipv6Address& address) {
  Host host(HostKind::ipv6, "[" + to_string(address) + "]");
  host.ipv6_ = address;
  return host;
}

ParseResult<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A lone [ fails the size check.
    if (input.size() < 2 || input.back() != ']') {
      return error::unexpected(ParseError::invalid_ipv6_address);
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return error::unexpected(address.error());
    return Host::ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return error::unexpected(ParseError::empty_host);
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return error::unexpected(ascii.error());
  if (ascii->empty()) return error::unexpected(ParseError::empty_host);
  // This check comes after decoding because percent-decoding can produce forbidden characters,
  // such as %2F becoming /.
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return error::unexpected(ParseError::invalid_domain_character);
    }
  }
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return error::unexpected(address.error());
    return Host::ipv4(*address);
  }
  return Host::domain(std::move(*ascii));
}

}  // namespace url
