// fetch_limited end to end against the real HTTPS test server: the URL rule, resolution and the
// address filter, redirects, statuses, empty bodies, and what reaches the server.
#include "services/download.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "download/test_world.h"
#include "runtime/runtime.h"

namespace services::download {
namespace {

using download_test::requests_received;

// Gives two lowercase hex digits per byte, high half first, so "/a" becomes "2f61"; this lets a
// location carry blanks, tabs, control and non-ASCII bytes without URL quoting.
std::string hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// The t token marks each request so requests_received can count the requests made for one case.
std::string redirect_to(std::string_view location, std::string_view token) {
  return "https://kestro.test/redirect?location=" + hex(location) + "&t=" + std::string(token);
}

class DownloadFetch : public ::testing::Test {
 protected:
  // Every test here needs the HTTPS test server and its name resolution, so each is skipped when
  // those are absent.
  void SetUp() override { SKIP_OUTSIDE_TEST_WORLD(); }

  // Blocks until the callback fires; the default limit is 1 << 20 = 1,048,576 bytes. The callback
  // must run exactly once: a second set_value throws and a missing one leaves get() waiting for
  // ever.
  error::Result<Body> fetch(const std::string& url, std::uint64_t limit = 1 << 20) {
    std::promise<error::Result<Body>> answer;
    fetch_limited(runtime, network, url, limit,
                  [&answer](error::Result<Body> result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
  }

  void expect_failure(const std::string& url, const error::CommandError& expected) {
    SCOPED_TRACE(url);
    auto result = fetch(url);
    // The streamed text is built only when the assertion fails, which is when result holds a body,
    // so dereferencing it there is sound.
    ASSERT_FALSE(result) << "fetched " << result->size() << " bytes";
    EXPECT_EQ(result.error(), expected);
  }

  // Each test gets its own runtime and network, shared by all the fetches that test makes.
  runtime::Runtime runtime;
  Network network;
};

// The limit is inclusive: a body of exactly 4096 bytes passes at limit 4096 whether its length is
// declared or it is chunked in 1000-byte pieces, and its last byte must match the server's
// pattern.
TEST_F(DownloadFetch, BodyOfExactlyTheLimitIsReturnedAsReceived) {
  for (const std::string query :
       {"size=4096", "size=4096&chunked=1&chunk=1000", "size=4096&early=1"}) {
    SCOPED_TRACE(query);
    auto result = fetch("https://kestro.test/body?" + query, 4096);
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->size(), 4096u);
    EXPECT_EQ((*result)[4095], download_test::body_byte(4095));
  }
}

// The response's content type is not checked; only the body's length is.
TEST_F(DownloadFetch, ArtworkServedAsHtmlIsReturnedAllTheSame) {
  auto result = fetch("https://kestro.test/body?size=64&type=text/html");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->size(), 64u);
}

// A 200 with no body is a failure, whether the length is declared as zero or the chunked body is
// empty.
TEST_F(DownloadFetch, EmptyOkBodyFails) {
  const error::CommandError empty("EMPTY_DOWNLOAD", "Theme server returned an empty response.");
  expect_failure("https://kestro.test/body?size=0", empty);
  expect_failure("https://kestro.test/body?size=0&chunked=1", empty);
}

// Any status that is neither 200 nor a redirect fails, 201 and 204 included; the message uses the
// standard reason phrase, and 599 has none.
TEST_F(DownloadFetch, StatusesOtherThanOkAndRedirectsAreRefusedWithTheStandardPhrase) {
  const std::pair<int, std::string> cases[] = {
      {204, "204 No Content"},
      {404, "404 Not Found"},
      {500, "500 Internal Server Error"},
      {418, "418 I'm a teapot"},
      {599, "599 <unknown status code>"},
      {201, "201 Created"},
  };
  for (const auto& [code, text] : cases) {
    expect_failure("https://kestro.test/status/" + std::to_string(code),
                   {"DOWNLOAD_HTTP_ERROR", "Theme server returned HTTP " + text + "."});
  }
}

// Three redirects are within the limit, so the chain takes three redirect requests plus the final
// one.
TEST_F(DownloadFetch, ThreeRedirectsThenOkTakeFourRequests) {
  auto result = fetch("https://kestro.test/chain/3?size=10&t=three-redirects");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->size(), 10u);
  EXPECT_EQ(requests_received("t=three-redirects"), 4);
}

// The fourth redirect response ends the download: four requests are made and no fifth.
TEST_F(DownloadFetch, FourthRedirectFailsWithoutFollowingIt) {
  expect_failure("https://kestro.test/chain/4?size=10&t=four-redirects",
                 {"TOO_MANY_REDIRECTS", "Theme download exceeded the redirect limit."});
  EXPECT_EQ(requests_received("t=four-redirects"), 4);
  // The fourth Location is not even looked at: a missing one gives the same failure.
  expect_failure("https://kestro.test/chain/3?end=bare-redirect",
                 {"TOO_MANY_REDIRECTS", "Theme download exceeded the redirect limit."});
}

// An empty Location resolves to the current URL, so the same request repeats until the redirect
// limit ends it after four requests.
TEST_F(DownloadFetch, EmptyLocationIsTheCurrentUrlAgain) {
  expect_failure(redirect_to("", "empty-location"),
                 {"TOO_MANY_REDIRECTS", "Theme download exceeded the redirect limit."});
  EXPECT_EQ(requests_received("t=empty-location"), 4);
}

// Each target is resolved against the current URL by the URL parsing rules: dot segments collapse,
// and surrounding blanks and inner tabs are dropped; a new host is resolved and its addresses
// checked again.
TEST_F(DownloadFetch, RedirectTargetsAreResolvedAgainstTheCurrentUrl) {
  const std::string targets[] = {
      "/body?size=7",                        // path-absolute
      "body/../../body?size=7",              // path-relative with dot segments
      "https://v6.kestro.test/body?size=7",  // another host, pinned afresh
      "https://100.64.0.2/body?size=7",      // a literal public address
      "  /bo\tdy?size=7 ",                   // tabs and surrounding blanks
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    auto result = fetch(redirect_to(target, "relative"));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->size(), 7u);
  }
}

// A redirect target must pass the same URL rule as the caller's URL; a target the parser refuses
// gives INVALID_REDIRECT with the parser's text, and a Location holding non-ASCII or control bytes
// cannot be read as text at all.
TEST_F(DownloadFetch, RedirectTargetsFailTheUrlRuleOrTheParser) {
  struct Case {
    std::string location;
    error::CommandError expected;
  };
  const Case cases[] = {
      {"http://kestro.test/body?size=5", {"HTTPS_REQUIRED", "Theme URLs must use HTTPS."}},
      {"https://localhost/body?size=5",
       {"LOCAL_URL_FORBIDDEN", "Local and private theme hosts are not allowed."}},
      {"https://127.0.0.1/",
       {"PRIVATE_ADDRESS_FORBIDDEN", "Private or local address is not allowed: 127.0.0.1"}},
      {"https://kestro.test:8443/",
       {"NON_STANDARD_HTTPS_PORT", "Theme URLs must use the standard HTTPS port."}},
      {"https://[::1/", {"INVALID_REDIRECT", "invalid IPv6 address"}},
      {"https://a b/", {"INVALID_REDIRECT", "invalid domain character"}},
      {"/\xe2\x82\xac", {"INVALID_REDIRECT", "failed to convert header to a str"}},
      {"/a\x01", {"INVALID_REDIRECT", "failed to convert header to a str"}},
  };
  for (const auto& c : cases) expect_failure(redirect_to(c.location, "bad-target"), c.expected);
}

// Every 3xx needs a Location, 304 and the unusual 399 included.
TEST_F(DownloadFetch, RedirectWithoutLocationFails) {
  for (const int code : {301, 304, 399}) {
    expect_failure("https://kestro.test/redirect?none=1&code=" + std::to_string(code),
                   {"INVALID_REDIRECT", "Redirect is missing a Location header."});
  }
}

// The URL rule runs before any request, so the plain-HTTP case never reaches the server.
TEST_F(DownloadFetch, CallersUrlMustPassTheUrlRuleBeforeAnythingIsSent) {
  expect_failure("http://kestro.test/body?size=5&t=plain-http",
                 {"HTTPS_REQUIRED", "Theme URLs must use HTTPS."});
  expect_failure("https://kestro.local/",
                 {"LOCAL_URL_FORBIDDEN", "Local and private theme hosts are not allowed."});
  EXPECT_EQ(requests_received("t=plain-http"), 0);
}

// Every resolved address is checked before connecting, and one private address is enough to refuse
// the name; the message names that address, and nothing reaches the server.
TEST_F(DownloadFetch, ResolvedAddressesMustAllBePublic) {
  // mixed.kestro.test resolves to 100.64.0.3, where the server listens, and to 127.0.0.1.
  expect_failure(
      "https://mixed.kestro.test/body?size=5&t=mixed",
      {"PRIVATE_ADDRESS_FORBIDDEN", "Private or local address is not allowed: 127.0.0.1"});
  EXPECT_EQ(requests_received("t=mixed"), 0);
  expect_failure(
      "https://private.kestro.test/",
      {"PRIVATE_ADDRESS_FORBIDDEN", "Private or local address is not allowed: 10.0.0.5"});
  // A redirect to such a name is refused the same way.
  expect_failure(
      redirect_to("https://mixed.kestro.test/body?size=5&t=mixed", "to-mixed"),
      {"PRIVATE_ADDRESS_FORBIDDEN", "Private or local address is not allowed: 127.0.0.1"});
  EXPECT_EQ(requests_received("t=mixed"), 0);
}

// Only the start of the message is fixed, because the rest is the resolver's own text.
TEST_F(DownloadFetch, UnknownNameFailsWithTheResolversText) {
  auto result = fetch("https://nothing.kestro.test/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "DNS_LOOKUP_FAILED");
  EXPECT_TRUE(result.error().message.starts_with("failed to lookup address information: "))
      << result.error().message;
}

// Literal hosts, an IPv4 address, a bracketed IPv6 address and a single decimal number, are
// connected to without a name lookup.
TEST_F(DownloadFetch, LiteralPublicAddressesAreFetchedDirectly) {
  for (const std::string host : {"100.64.0.2", "[2001:db8::2]", "1681915906"}) {
    SCOPED_TRACE(host);
    auto result = fetch("https://" + host + "/body?size=3&t=literal");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->size(), 3u);
  }
}

TEST_F(DownloadFetch, ProxiesNamedByTheEnvironmentAreNotUsed) {
  // Nothing listens there: a download that took the proxy would fail.
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  // setenv changes the whole process, so the proxy variables are visible to anything the download
  // reads.
  for (const char* name : names) setenv(name, "http://100.64.0.3:9", 1);
  auto result = fetch("https://kestro.test/body?size=5");
  // They are removed before the assertions, because a failing ASSERT returns at once and would
  // leave them set for later tests.
  for (const char* name : names) unsetenv(name);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->size(), 5u);
}

// Twenty-four downloads run together, alternating between a two-redirect chain and a chunked body
// on another host, and each must arrive whole at exactly the 50000-byte limit.
TEST_F(DownloadFetch, ManyDownloadsRunAtOnce) {
  std::vector<std::future<error::Result<Body>>> answers;
  for (int i = 0; i < 24; ++i) {
    // The promise sits behind a shared_ptr so the callback owns it and keeps it alive after this
    // loop pass ends; a reference to a local would dangle.
    auto promise = std::make_shared<std::promise<error::Result<Body>>>();
    answers.push_back(promise->get_future());
    const std::string url = i % 2 == 0 ? "https://kestro.test/chain/2?size=50000"
                                       : "https://v4.kestro.test/body?size=50000&chunked=1";
    fetch_limited(runtime, network, url, 50000,
                  [promise](error::Result<Body> result) { promise->set_value(std::move(result)); });
  }
  for (auto& answer : answers) {
    auto result = answer.get();
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->size(), 50000u);
  }
}

}  // namespace
}  // namespace services::download
