/*
 * Checks theme URLs and literal addresses against a public-HTTPS rule. validate_public_https_url
 * parses the text, then requires https, no credentials, a host that is neither a local name nor a
 * refused address, and port 443, returning the first failure. validate_public_ip does the address
 * test with an IPv4 range table and IPv6 prefix tests, and judges IPv4-mapped IPv6 addresses by
 * their embedded IPv4 address.
 */
#include "security/url_policy.h"

#include <array>
#include <cstdint>

#include "error/codes.h"

namespace security::url_policy {
namespace {

constexpr std::string_view kHttpsRequired = "Theme URLs must use HTTPS.";
constexpr std::string_view kCredentialsForbidden = "Theme URLs cannot contain credentials.";
constexpr std::string_view kMissingHost = "Theme URL is missing a host.";
constexpr std::string_view kLocalForbidden = "Local and private theme hosts are not allowed.";
constexpr std::string_view kNonStandardPort = "Theme URLs must use the standard HTTPS port.";

// A network must have its host bits zero, and prefix must lie between 1 and 32.
struct Ipv4Range {
  std::uint32_t network;
  int prefix;
};

// Loopback, private, link-local, multicast, unspecified and broadcast.
constexpr std::array<Ipv4Range, 8> kRefusedIpv4 = {{
    {0x00000000, 8},   // 0.0.0.0/8
    {0x0A000000, 8},   // 10.0.0.0/8
    {0x7F000000, 8},   // 127.0.0.0/8
    {0xA9FE0000, 16},  // 169.254.0.0/16
    {0xAC100000, 12},  // 172.16.0.0/12
    {0xC0A80000, 16},  // 192.168.0.0/16
    {0xE0000000, 4},   // 224.0.0.0/4
    {0xFFFFFFFF, 32},  // 255.255.255.255
}};

bool refused(url::Ipv4Address address) {
  for (const auto& range : kRefusedIpv4) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
    if ((address.value & mask) == range.network) return true;
  }
  return false;
}

// ::ffff:0:0/96
bool is_ipv4_mapped(const url::Ipv6Address& address) {
  const auto& p = address.pieces;
  return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0 && p[5] == 0xFFFF;
}

// Joins the last two 16-bit pieces: ::ffff:c0a8:101 yields 0xC0A80101, which is 192.168.1.1.
url::Ipv4Address embedded_ipv4(const url::Ipv6Address& address) {
  return {static_cast<std::uint32_t>(address.pieces[6]) << 16 | address.pieces[7]};
}

bool refused(const url::Ipv6Address& address) {
  const auto& p = address.pieces;
  const bool upper_zero =
      p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0 && p[5] == 0 && p[6] == 0;
  if (upper_zero && (p[7] == 0 || p[7] == 1)) return true;  // :: and ::1
  if ((p[0] & 0xFFC0) == 0xFE80) return true;               // fe80::/10
  if ((p[0] & 0xFE00) == 0xFC00) return true;               // fc00::/7
  if ((p[0] & 0xFF00) == 0xFF00) return true;               // ff00::/8
  return is_ipv4_mapped(address) && refused(embedded_ipv4(address));
}

bool is_local_name(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string name(host);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return name == "localhost" || name.ends_with(".localhost") || name.ends_with(".local") ||
         name.ends_with(".internal");
}

}  // namespace

std::string address_text(const url::IpAddress& address) {
  if (const auto* v4 = std::get_if<url::Ipv4Address>(&address)) return url::to_string(*v4);
  const auto& v6 = std::get<url::Ipv6Address>(address);
  if (is_ipv4_mapped(v6)) return "::ffff:" + url::to_string(embedded_ipv4(v6));
  return url::to_string(v6);
}

error::Result<error::Unit> validate_public_ip(const url::IpAddress& address) {
  // std::visit picks the IPv4 or IPv6 overload of refused by the variant's active type.
  const bool is_refused = std::visit([](const auto& a) { return refused(a); }, address);
  if (is_refused) {
    return error::fail(error::code::PRIVATE_ADDRESS_FORBIDDEN,
                       "Private or local address is not allowed: " + address_text(address));
  }
  return error::Unit{};
}

error::Result<url::Url> validate_public_https_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return error::fail(error::code::INVALID_URL, url::message(parsed.error()));
  const url::Url& url = *parsed;
  if (url.scheme() != "https") return error::fail(error::code::HTTPS_REQUIRED, kHttpsRequired);
  if (!url.username().empty() || !url.password().empty()) {
    return error::fail(error::code::URL_CREDENTIALS_FORBIDDEN, kCredentialsForbidden);
  }
  // The host is checked before the port, so a local host on a port other than 443 reports the host
  // error.
  const auto& host = url.parsed_host();
  if (!host || host->kind() == url::HostKind::empty) {
    return error::fail(error::code::MISSING_URL_HOST, kMissingHost);
  }
  switch (host->kind()) {
    case url::HostKind::domain:
      if (is_local_name(host->text())) {
        return error::fail(error::code::LOCAL_URL_FORBIDDEN, kLocalForbidden);
      }
      break;
    case url::HostKind::ipv4:
      if (auto checked = validate_public_ip(host->ipv4_address()); !checked) {
        return error::fail(std::move(checked).error());
      }
      break;
    case url::HostKind::ipv6:
      if (auto checked = validate_public_ip(host->ipv6_address()); !checked) {
        return error::fail(std::move(checked).error());
      }
      break;
    // Opaque hosts pass with no name or address test; empty hosts were already refused above.
    case url::HostKind::opaque:
    case url::HostKind::empty:
      break;
  }
  // Compares port_or_default with 443; on success the parsed URL is moved out as the value to
  // request.
  if (url.port_or_default() != 443) {
    return error::fail(error::code::NON_STANDARD_HTTPS_PORT, kNonStandardPort);
  }
  return std::move(*parsed);
}

}  // namespace security::url_policy
