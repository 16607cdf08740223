// Cases of our own beyond the conformance data: failure texts, resolution of redirect targets,
// host kinds, input that is not UTF-8, and long inputs.
#include "url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string href_or_error(std::string_view input, const char* base_text = nullptr) {
  std::optional<url::Url> base;
  if (base_text != nullptr) base = *url::parse(base_text);
  const auto result = url::parse(input, base ? &*base : nullptr);
  return result ? result->href() : "error: " + std::string(url::message(result.error()));
}

TEST(UrlParse, FailureTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "relative URL without a base"},
      {"//example.com/", "relative URL without a base"},
      {"https://", "empty host"},
      {"https://u:p@/", "empty host"},
      {"https://:443/", "empty host"},
      {"https://a.example:65536/", "invalid port number"},
      {"https://a.example:1x/", "invalid port number"},
      {"https://a.example:00000000000000000000000000000000080x/", "invalid port number"},
      {"https://999999999999/", "invalid IPv4 address"},
      {"https://1.2.3.4.5/", "invalid IPv4 address"},
      {"https://0x100000000/", "invalid IPv4 address"},
      {"https://[::1", "invalid IPv6 address"},
      {"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"https://[::1.2.3.256]/", "invalid IPv6 address"},
      {"https://a<b/", "invalid domain character"},
      {"https://a%00b/", "invalid domain character"},
      {"foo://a b/", "invalid domain character"},
      {"https://\xE2\x80\x8D.example/", "invalid international domain name"},
      {"https://%FF.example/", "invalid international domain name"},
  };
  for (const auto& [input, text] : cases) {
    EXPECT_EQ(href_or_error(input), "error: " + text) << input;
  }
  EXPECT_EQ(href_or_error("x", "mailto:someone@example.com"),
            "error: relative URL with a cannot-be-a-base base");
}

// Redirect targets are resolved against the URL that answered.
TEST(UrlParse, ResolvesReferencesAgainstABase) {
  const char* base = "https://themes.example/a/b/manifest.json?v=1#top";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "https://themes.example/a/b/manifest.json?v=1"},
      {"/other.json", "https://themes.example/other.json"},
      {"next.json", "https://themes.example/a/b/next.json"},
      {"../../../../up.json", "https://themes.example/up.json"},
      {"./c/./d/../e", "https://themes.example/a/b/c/e"},
      {"?v=2", "https://themes.example/a/b/manifest.json?v=2"},
      {"#x", "https://themes.example/a/b/manifest.json?v=1#x"},
      {"//cdn.example/m.json", "https://cdn.example/m.json"},
      {"\\\\cdn.example\\m.json", "https://cdn.example/m.json"},
      {"https:m.json", "https://themes.example/a/b/m.json"},
      {"http://plain.example/", "http://plain.example/"},
      {"  /spaced \t\n", "https://themes.example/spaced"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(href_or_error(input, base), expected) << input;
  }
}

TEST(UrlParse, HostKindsAndPorts) {
  struct Case {
    std::string input;
    url::HostKind kind;
    std::string hostname;
    std::optional<std::uint16_t> port_or_default;
  };
  const std::vector<Case> cases = {
      {"https://Example.COM./", url::HostKind::domain, "example.com.", 443},
      {"http://0x7f.1:8080/", url::HostKind::ipv4, "127.0.0.1", 8080},
      {"wss://[0:0::1:0:0]/", url::HostKind::ipv6, "[::1:0:0]", 443},
      {"ftp://f.example/", url::HostKind::domain, "f.example", 21},
      {"file:///C:/x", url::HostKind::empty, "", std::nullopt},
      {"foo://Op%61que:9/", url::HostKind::opaque, "Op%61que", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->parsed_host().has_value());
    EXPECT_EQ(parsed->parsed_host()->kind(), c.kind);
    EXPECT_EQ(parsed->hostname(), c.hostname);
    EXPECT_EQ(parsed->port_or_default(), c.port_or_default);
  }
  const auto ipv4 = url::parse("https://192.168.1.1/");
  EXPECT_EQ(ipv4->parsed_host()->ipv4_address(), url::Ipv4Address::from_octets({192, 168, 1, 1}));
  EXPECT_FALSE(url::parse("mailto:x@y")->parsed_host().has_value());
}

// Bytes that are not UTF-8 are read as U+FFFD, as a browser reads them.
TEST(UrlParse, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(href_or_error("https://a.example/\xFF?\xC3#\xE2\x82"),
            "https://a.example/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  EXPECT_EQ(href_or_error("https://a.example/\xC3\xA9"), "https://a.example/%C3%A9");
}

// Long inputs of the shapes that make a careless parser quadratic still come out right.
TEST(UrlParse, LongInputs) {
  std::string dots = "https://a.example/";
  for (int i = 0; i < 100000; ++i) dots += "x/../";
  EXPECT_EQ(href_or_error(dots), "https://a.example/");

  std::string percents = "https://a.example/?";
  percents.append(200000, '%');
  const auto parsed = url::parse(percents);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->query()->size(), 200000u);

  std::string labels = "https://";
  for (int i = 0; i < 50000; ++i) labels += "a.";
  labels += "example/";
  EXPECT_EQ(href_or_error(labels), labels);

  // Long internationalised names are processed in pieces; the pieces must join up exactly.
  std::string idn = "https://";
  std::string idn_ascii = "https://";
  for (int i = 0; i < 3000; ++i) {
    idn += i % 2 == 0 ? "\xC3\xA9." : "A\xE3\x80\x82";
    idn_ascii += i % 2 == 0 ? "xn--9ca." : "a.";
  }
  EXPECT_EQ(href_or_error(idn + "com/"), idn_ascii + "com/");

  std::string ats = "https://";
  ats.append(100000, '@');
  ats += "a.example/";
  const auto credentials = url::parse(ats);
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->username().size(), 3u * 99999);
}

TEST(UrlParse, SerialisationParsesToItself) {
  const std::vector<std::string> inputs = {
      "https://user:pa%20ss@EXAMPLE.com:8443/a/./b/../c?q=1 2#f g",
      "web+demo:/.//not-a-host/",
      "file://localhost/C|/dir/../file",
      "https://[2001:DB8:0:0:1:0:0:1]/",
      "non-special://host/%2e%2E/x",
      "data:text/plain, a b ?c",
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    const auto first = url::parse(input);
    ASSERT_TRUE(first.has_value());
    const auto second = url::parse(first->href());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->href(), first->href());
  }
}

}  // namespace
