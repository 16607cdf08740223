/*
 * Looks up a host name for TCP on port 443 and returns every IPv4 and IPv6 address found, in
 * resolver order, or the resolver's error text.
 */
#include "services/download/resolver.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "services/download/address.h"

namespace services::download {

error::Expected<std::vector<url::IpAddress>, std::string> resolve_host(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), "443", &hints, &found);
  if (status != 0) {
    // EAI_SYSTEM means the reason is in errno rather than in gai_strerror.
    const char* reason = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
    return error::unexpected(std::string("failed to lookup address information: ") + reason);
  }
  // Frees the list on every return once the lookup has succeeded.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  std::vector<url::IpAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // Entries of other families are skipped, so the result can be empty, which pinned_client
    // refuses.
    if (auto address = address_of(entry->ai_addr)) addresses.push_back(*address);
  }
  return addresses;
}

}  // namespace services::download
