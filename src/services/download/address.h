// An IPv4 or IPv6 socket address on port 443, as resolved for one hop and pinned into its client.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services::download {

struct IpAddress {
  bool v6 = false;
  // IPv4 uses the first four octets; the rest stay zero so equality is plain comparison.
  std::array<std::uint8_t, 16> octets{};

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Dotted decimal or an IPv6 text form without brackets, as the system's own parser reads them;
// nullopt for anything else.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// The form libcurl's resolve list takes: dotted decimal, or the RFC 5952 form in brackets.
std::string resolve_list_form(const IpAddress& address);

}  // namespace services::download
