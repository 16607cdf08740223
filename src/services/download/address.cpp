#include "services/download/address.h"

#include <arpa/inet.h>

#include <cstring>

namespace services::download {

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  std::memcpy(buffer, text.data(), text.size());
  IpAddress address;
  if (inet_pton(AF_INET, buffer, address.octets.data()) == 1) return address;
  address.v6 = true;
  if (inet_pton(AF_INET6, buffer, address.octets.data()) == 1) return address;
  return std::nullopt;
}

std::string resolve_list_form(const IpAddress& address) {
  char buffer[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.octets.data(), buffer, sizeof buffer);
  return address.v6 ? "[" + std::string(buffer) + "]" : std::string(buffer);
}

}  // namespace services::download
