// The URL rule and the address filter: which addresses the system may fetch from.
#pragma once

#include <string>
#include <string_view>

#include "error/result.h"
#include "url/ip_address.h"
#include "url/url.h"

namespace security::url_policy {

// An absolute HTTPS URL on port 443, without credentials, whose host is neither a local name
// nor a refused literal address. Returns the parsed URL (the one to request) or the first
// failure.
error::Result<url::Url> validate_public_https_url(std::string_view text);

// Refuses loopback, private, link-local, multicast, unspecified and broadcast addresses, and
// IPv4-mapped IPv6 forms of refused IPv4 addresses.
error::Result<error::Unit> validate_public_ip(const url::IpAddress& address);

// RFC 5952 text form; an IPv4-mapped address ends in dotted decimal (::ffff:192.168.1.1).
std::string address_text(const url::IpAddress& address);

}  // namespace security::url_policy
