// A URL's host: a domain, an IPv4 or IPv6 address, an opaque host or the empty host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "url/ip_address.h"
#include "url/parse_error.h"

namespace url {

enum class HostKind : std::uint8_t { domain, ipv4, ipv6, opaque, empty };

class Host {
 public:
  static Host domain(std::string ascii);
  static Host opaque(std::string text);
  static Host empty();
  static Host ipv4(Ipv4Address address);
  static Host ipv6(const Ipv6Address& address);

  HostKind kind() const { return kind_; }
  // The host serialiser's text: the domain, the dotted IPv4 address, the IPv6 address in
  // brackets, the opaque text, or "".
  const std::string& text() const { return text_; }
  // Meaningful only for the matching kind.
  Ipv4Address ipv4_address() const { return ipv4_; }
  const Ipv6Address& ipv6_address() const { return ipv6_; }

  friend bool operator==(const Host&, const Host&) = default;

 private:
  Host(HostKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  HostKind kind_;
  std::string text_;
  Ipv4Address ipv4_{};
  Ipv6Address ipv6_{};
};

// https://url.spec.whatwg.org/#concept-host-parser; `is_opaque` for hosts of non-special URLs.
ParseResult<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace url
