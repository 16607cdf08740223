/*
 * Converts between the socket layer's address forms and url::IpAddress. Socket addresses and
 * numeric text become addresses, and addresses become the resolve-list text that the HTTPS client
 * pins.
 */
#include "services/download/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstring>

namespace services::download {

std::optional<url::IpAddress> address_of(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    std::array<std::uint8_t, 4> octets{};
    // The 4 address bytes are copied in network order, most significant first.
    std::memcpy(octets.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    return url::Ipv4Address::from_octets(octets);
  }
  if (address->sa_family == AF_INET6) {
    std::array<std::uint8_t, 16> octets{};
    std::memcpy(octets.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    return url::Ipv6Address::from_octets(octets);
  }
  return std::nullopt;
}

std::optional<url::IpAddress> address_from_numeric_text(std::string_view text) {
  // The text is copied into a zero-filled buffer because inet_pton needs a terminated string;
  // rejecting sizes of INET6_ADDRSTRLEN or more leaves at least one zero byte.
  if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  std::memcpy(buffer, text.data(), text.size());
  std::array<std::uint8_t, 4> v4{};
  // Dotted decimal is tried first; only text it rejects is tried as IPv6.
  if (inet_pton(AF_INET, buffer, v4.data()) == 1) return url::Ipv4Address::from_octets(v4);
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, buffer, v6.data()) == 1) return url::Ipv6Address::from_octets(v6);
  return std::nullopt;
}

std::string resolve_list_form(const url::IpAddress& address) {
  if (const auto* v4 = std::get_if<url::Ipv4Address>(&address)) return url::to_string(*v4);
  // IPv6 text is bracketed, so ::1 becomes [::1].
  return "[" + url::to_string(std::get<url::Ipv6Address>(address)) + "]";
}

}  // namespace services::download
