// Conversions between the URL parser's IP addresses and the socket layer's forms.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

#include "url/ip_address.h"

namespace services::download {

// The address of an AF_INET or AF_INET6 socket address; nullopt for any other family.
std::optional<url::IpAddress> address_of(const sockaddr* address);

// The numeric text that the socket layer writes (dotted decimal, or IPv6 without brackets).
std::optional<url::IpAddress> address_from_numeric_text(std::string_view text);

// The form libcurl's resolve list takes: dotted decimal, or the IPv6 text in brackets.
std::string resolve_list_form(const url::IpAddress& address);

}  // namespace services::download
