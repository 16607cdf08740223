// Host-name resolution through the system's resolver, port 443, in the resolver's order.
#pragma once

#include <string>
#include <vector>

#include "error/expected.h"
#include "url/ip_address.h"

namespace services::download {

// Blocks on getaddrinfo: run it on the blocking pool. The failure is the resolver's text,
// "failed to lookup address information: " followed by the system's reason. An empty list is
// not a failure here.
error::Expected<std::vector<url::IpAddress>, std::string> resolve_host(const std::string& host);

}  // namespace services::download
