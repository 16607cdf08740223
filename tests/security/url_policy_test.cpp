// The URL rule's steps in order and the address filter's ranges.
#include "security/url_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using security::url_policy::validate_public_https_url;
using security::url_policy::validate_public_ip;

struct RuleCase {
  std::string input;
  std::string code;     // empty when the URL is accepted
  std::string message;  // the failure's message, or the accepted URL's serialisation
};

const std::string kPrivate = "Private or local address is not allowed: ";
const std::string kLocal = "Local and private theme hosts are not allowed.";

TEST(UrlRule, StepsInOrder) {
  const std::vector<RuleCase> cases = {
      // Accepted, and normalised by the parser.
      {"HTTPS://Themes.Example.COM:443/a/../b/theme.json", "",
       "https://themes.example.com/b/theme.json"},
      {"  https://example.com/x\t/y\n  ", "", "https://example.com/x/y"},
      {"https://@example.com/", "", "https://example.com/"},
      {"https://:@example.com/", "", "https://example.com/"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "", "https://xn--bcher-kva.example/"},
      {"https://localhost.example.com/", "", "https://localhost.example.com/"},
      {"https://local/", "", "https://local/"},
      {"https://internal/", "", "https://internal/"},
      {"https://mylocal/", "", "https://mylocal/"},
      {"https://100.64.0.1/", "", "https://100.64.0.1/"},
      {"https://[::7f00:1]/", "", "https://[::7f00:1]/"},
      {"https://[64:ff9b::a00:1]/", "", "https://[64:ff9b::a00:1]/"},
      // Step 1: the parser's own texts.
      {"theme.json", "INVALID_URL", "relative URL without a base"},
      {"https://", "INVALID_URL", "empty host"},
      {"https://user@/x", "INVALID_URL", "empty host"},
      {"https://example.com:99999/", "INVALID_URL", "invalid port number"},
      {"https://example.com:44a/", "INVALID_URL", "invalid port number"},
      {"https://1.2.3.256/", "INVALID_URL", "invalid IPv4 address"},
      {"https://[::1/", "INVALID_URL", "invalid IPv6 address"},
      {"https://[1:2:3]/", "INVALID_URL", "invalid IPv6 address"},
      {"https://exa mple.com/", "INVALID_URL", "invalid domain character"},
      {"https://exa%25mple.com/", "INVALID_URL", "invalid domain character"},
      {"https://xn--a.\xC3\x9F/", "INVALID_URL", "invalid international domain name"},
      // Step 2 comes before every later step.
      {"http://user@localhost:8080/", "HTTPS_REQUIRED", "Theme URLs must use HTTPS."},
      {"ftp://example.com/", "HTTPS_REQUIRED", "Theme URLs must use HTTPS."},
      {"data:text/plain,x", "HTTPS_REQUIRED", "Theme URLs must use HTTPS."},
      {"file:///etc/passwd", "HTTPS_REQUIRED", "Theme URLs must use HTTPS."},
      // Step 3.
      {"https://user@example.com/", "URL_CREDENTIALS_FORBIDDEN",
       "Theme URLs cannot contain credentials."},
      {"https://user:secret@example.com/", "URL_CREDENTIALS_FORBIDDEN",
       "Theme URLs cannot contain credentials."},
      {"https://:secret@example.com/", "URL_CREDENTIALS_FORBIDDEN",
       "Theme URLs cannot contain credentials."},
      {"https://user@127.0.0.1:8443/", "URL_CREDENTIALS_FORBIDDEN",
       "Theme URLs cannot contain credentials."},
      // Step 5a, before the port.
      {"https://localhost:8443/", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://LOCALHOST./", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://localhost.../", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://printer.local/", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://db.corp.internal/", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://app.localhost/", "LOCAL_URL_FORBIDDEN", kLocal},
      {"https://printer.LOCAL./", "LOCAL_URL_FORBIDDEN", kLocal},
      // Step 5b: every number form of IPv4 and bracketed IPv6.
      {"https://127.0.0.1/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "127.0.0.1"},
      {"https://2130706433/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "127.0.0.1"},
      {"https://0x7f.1/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "127.0.0.1"},
      {"https://0177.0.0.1/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "127.0.0.1"},
      {"https://10.1/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "10.0.0.1"},
      {"https://[::1]/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "::1"},
      {"https://[::ffff:c0a8:101]/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "::ffff:192.168.1.1"},
      {"https://[FE80::1]:8443/", "PRIVATE_ADDRESS_FORBIDDEN", kPrivate + "fe80::1"},
      // Step 6.
      {"https://example.com:8443/", "NON_STANDARD_HTTPS_PORT",
       "Theme URLs must use the standard HTTPS port."},
      {"https://example.com:80/", "NON_STANDARD_HTTPS_PORT",
       "Theme URLs must use the standard HTTPS port."},
      {"https://8.8.8.8:0/", "NON_STANDARD_HTTPS_PORT",
       "Theme URLs must use the standard HTTPS port."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = validate_public_https_url(c.input);
    if (c.code.empty()) {
      if (!result.has_value()) {
        ADD_FAILURE() << result.error().code << ": " << result.error().message;
        continue;
      }
      EXPECT_EQ(result->href(), c.message);
    } else {
      if (result.has_value()) {
        ADD_FAILURE() << "accepted as " << result->href();
        continue;
      }
      EXPECT_EQ(result.error().code, c.code);
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

url::IpAddress ip(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return *url::parse_ipv6(text);
  return *url::parse_ipv4(text);
}

TEST(AddressFilter, RefusedRangesAndTheirEdges) {
  // {address, refused}
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.0.0.0", true},
      {"0.255.255.255", true},
      {"1.0.0.0", false},
      {"9.255.255.255", false},
      {"10.0.0.0", true},
      {"10.255.255.255", true},
      {"11.0.0.0", false},
      {"126.255.255.255", false},
      {"127.0.0.1", true},
      {"127.255.255.255", true},
      {"169.253.255.255", false},
      {"169.254.0.0", true},
      {"169.254.255.255", true},
      {"169.255.0.0", false},
      {"172.15.255.255", false},
      {"172.16.0.0", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.167.255.255", false},
      {"192.168.0.0", true},
      {"192.168.255.255", true},
      {"192.169.0.0", false},
      {"223.255.255.255", false},
      {"224.0.0.0", true},
      {"239.255.255.255", true},
      {"240.0.0.1", false},
      {"255.255.255.254", false},
      {"255.255.255.255", true},
      {"100.64.0.1", false},
      {"192.0.0.1", false},
      {"192.0.2.1", false},
      {"198.18.0.1", false},
      {"198.51.100.1", false},
      {"203.0.113.1", false},
      {"8.8.8.8", false},
      {"::", true},
      {"::1", true},
      {"::2", false},
      {"fe80::", true},
      {"febf:ffff::", true},
      {"fec0::1", false},
      {"fc00::", true},
      {"fdff:ffff::1", true},
      {"fe00::", false},
      {"fbff::1", false},
      {"ff00::", true},
      {"ff02::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:10.0.0.1", true},
      {"::ffff:255.255.255.255", true},
      {"::ffff:8.8.8.8", false},
      {"::ffff:100.64.0.1", false},
      {"::7f00:1", false},
      {"::a00:1", false},
      {"64:ff9b::a00:1", false},
      {"64:ff9b::7f00:1", false},
      {"2001:db8::1", false},
      {"2002::1", false},
      {"2606:4700::1111", false},
  };
  for (const auto& [text, is_refused] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(!validate_public_ip(ip(text)).has_value(), is_refused);
  }
}

TEST(AddressFilter, MessageUsesRfc5952Text) {
  const std::vector<std::pair<url::IpAddress, std::string>> cases = {
      {url::Ipv4Address::from_octets({10, 0, 0, 1}), "10.0.0.1"},
      {url::Ipv4Address::from_octets({0, 0, 0, 0}), "0.0.0.0"},
      {url::Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 1}}, "::1"},
      {url::Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 0}}, "::"},
      {url::Ipv6Address{{0xfe80, 0, 0, 0, 0, 0, 0, 1}}, "fe80::1"},
      {url::Ipv6Address{{0xfe80, 0, 0, 1, 0, 0, 0, 1}}, "fe80:0:0:1::1"},
      {url::Ipv6Address{{0xfc00, 0, 1, 0, 0, 1, 0, 0}}, "fc00:0:1::1:0:0"},
      {url::Ipv6Address{{0xff02, 0xab, 0, 0xcd, 0, 0, 0, 0}}, "ff02:ab:0:cd::"},
      {url::Ipv6Address{{0xfd12, 0x3456, 0x789a, 0xbcde, 0xf012, 0x3456, 0x789a, 0xbcde}},
       "fd12:3456:789a:bcde:f012:3456:789a:bcde"},
      {url::Ipv6Address{{0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0101}}, "::ffff:192.168.1.1"},
      {url::Ipv6Address::from_octets({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}),
       "::ffff:127.0.0.1"},
  };
  for (const auto& [address, text] : cases) {
    SCOPED_TRACE(text);
    const auto result = validate_public_ip(address);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "PRIVATE_ADDRESS_FORBIDDEN");
    EXPECT_EQ(result.error().message, kPrivate + text);
  }
}

}  // namespace
