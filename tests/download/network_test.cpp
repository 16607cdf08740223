// One hop against the real HTTPS test server: body limits, heads handed back without their body,
// and connections held to the addresses checked for the hop.
#include "services/download/network.h"

#include <gtest/gtest.h>

#include <future>

#include "download/test_world.h"
#include "services/download/address.h"

namespace services::download {
namespace {

using download_test::requests_received;

const url::IpAddress kServerV4 = *address_from_numeric_text("100.64.0.2");
const url::IpAddress kServerV6 = *address_from_numeric_text("2001:db8::2");

// Sends one hop and blocks until its callback fires; that wait is what keeps the promise, captured
// by reference, alive until it is set. A client that fails to build returns its error and sends
// nothing. By default both server addresses are allowed and the test host's name is given.
error::Result<Response> get(Network& network, const std::string& url, std::uint64_t limit,
                            std::vector<url::IpAddress> allowed = {kServerV4, kServerV6},
                            std::optional<std::string> host = "kestro.test") {
  auto client = HttpsClient::build(url, std::move(host), std::move(allowed));
  if (!client) return error::fail(client.error());
  std::promise<error::Result<Response>> answer;
  network.send(std::move(*client), limit,
               [&answer](error::Result<Response> result) { answer.set_value(std::move(result)); });
  return answer.get_future().get();
}

class DownloadNetwork : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_OUTSIDE_TEST_WORLD(); }
  Network network;
};

TEST_F(DownloadNetwork, BodyUpToTheLimitIsKeptAndOneByteMoreIsRefused) {
  struct Case {
    std::string query;
    std::uint64_t limit;
    bool kept;
  };
  // Each limit is met exactly or exceeded by one byte. The chunked cases add a trailer, and a
  // single chunk larger than the whole limit, which must still be refused.
  const Case cases[] = {
      {"size=1000", 1000, true},
      {"size=1001", 1000, false},
      {"size=300000&chunked=1&chunk=4096", 300000, true},
      {"size=300000&chunked=1&chunk=4096&trailer=1", 300000, true},
      {"size=300001&chunked=1&chunk=4096", 300000, false},
      {"size=300001&chunked=1&chunk=300001", 300000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto result = get(network, "https://kestro.test/body?" + c.query, c.limit);
    if (c.kept) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(result->status, 200);
      // Kept cases ask for exactly limit bytes, so the body length must equal the limit.
      ASSERT_EQ(result->body.size(), c.limit);
      // A single flag stands in for one EXPECT per byte, so a mismatch reports once instead of up
      // to 300000 times; every byte i must be i mod 256.
      bool pattern = true;
      for (std::size_t i = 0; i < result->body.size(); ++i) {
        pattern = pattern && result->body[i] == download_test::body_byte(i);
      }
      EXPECT_TRUE(pattern);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), error::CommandError("DOWNLOAD_TOO_LARGE",
                                                    "Theme response exceeds the allowed size."));
    }
  }
}

TEST_F(DownloadNetwork, DeclaredLengthAboveTheLimitFailsBeforeTheBodyIsRead) {
  // 64 MiB declared against a 1 KiB limit: refused at the head, long before it could arrive.
  auto result = get(network, "https://kestro.test/body?size=67108864", 1024);
  ASSERT_FALSE(result);
  // Only the code is compared here, not the message.
  EXPECT_EQ(result.error().code, "DOWNLOAD_TOO_LARGE");
}

TEST_F(DownloadNetwork, NonOkResponsesComeBackWithTheirFirstLocationAndNoBody) {
  // Two location values are requested; only the first comes back, and the body is dropped.
  auto redirect =
      get(network, "https://kestro.test/redirect?code=301&location=2f61&second=2f62", 100);
  ASSERT_TRUE(redirect) << redirect.error().message;
  EXPECT_EQ(redirect->status, 301);
  EXPECT_EQ(redirect->location, "/a");

  auto raw = get(network, "https://kestro.test/redirect?location=2fe282ac", 100);
  ASSERT_TRUE(raw) << raw.error().message;
  // Bytes above 0x7f in the location come back unchanged as raw bytes.
  EXPECT_EQ(raw->location, "/\xe2\x82\xac");

  auto missing = get(network, "https://kestro.test/redirect?code=304&none=1", 100);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 304);
  // A response with no location header leaves location empty.
  EXPECT_FALSE(missing->location);

  auto not_found = get(network, "https://kestro.test/status/404", 100);
  ASSERT_TRUE(not_found);
  EXPECT_EQ(not_found->status, 404);
  EXPECT_TRUE(not_found->body.empty());
}

// Only the IPv6 address is allowed, under the host name given for it. The server's log line is
// JSON, matched as one substring, so header order, spacing and the empty accept_encoding are all
// fixed.
TEST_F(DownloadNetwork, SendsTheFixedHeaders) {
  auto result = get(network, "https://v6.kestro.test/body?size=5&t=fixed-headers", 5, {kServerV6},
                    "v6.kestro.test");
  ASSERT_TRUE(result) << result.error().message;
  const auto requests = download_test::requests_with("t=fixed-headers");
  // The token is unique to this test, so exactly one request must be logged.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find(R"("user_agent": "VeruriRuraz/0.1", "accept": "*/*", )"
                             R"("accept_encoding": "")"),
            std::string::npos)
      << requests[0];
}

TEST_F(DownloadNetwork, NoConnectionReachesAnAddressNotCheckedForTheHop) {
  // The server listens on the literal address, but the hop only allows another one.
  auto pinned_elsewhere =
      get(network, "https://[2001:db8::2]/body?size=5&t=unchecked", 5, {kServerV4}, std::nullopt);
  ASSERT_FALSE(pinned_elsewhere);
  EXPECT_EQ(pinned_elsewhere.error(),
            error::CommandError("DOWNLOAD_FAILED",
                                "error sending request for url "
                                "(https://[2001:db8::2]/body?size=5&t=unchecked)"));
  // The server logged nothing, so no connection reached the literal address.
  EXPECT_EQ(requests_received("t=unchecked"), 0);
}

TEST_F(DownloadNetwork, CertificateMustMatchTheHost) {
  // Pinning a name to the server's address does not bypass the check of its certificate.
  auto result = get(network, "https://elsewhere.example/body?size=5&t=wrong-cert", 5,
                    {*address_from_numeric_text("100.64.0.3")}, "elsewhere.example");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "DOWNLOAD_FAILED");
  // No request was logged, so the refusal came before any request was sent.
  EXPECT_EQ(requests_received("t=wrong-cert"), 0);
}

// Sixteen hops are started before any is awaited, and each must return its full 100000-byte body.
TEST_F(DownloadNetwork, ManyHopsRunAtOnceOnTheOneThread) {
  std::vector<std::future<error::Result<Response>>> answers;
  // Each callback holds its promise through a shared pointer, so the promise outlives this loop's
  // iteration.
  std::vector<std::shared_ptr<std::promise<error::Result<Response>>>> promises;
  for (int i = 0; i < 16; ++i) {
    auto promise = std::make_shared<std::promise<error::Result<Response>>>();
    answers.push_back(promise->get_future());
    auto client =
        HttpsClient::build("https://kestro.test/body?size=100000&t=many" + std::to_string(i),
                           "kestro.test", {kServerV4, kServerV6});
    ASSERT_TRUE(client);
    network.send(std::move(*client), 100000,
                 [promise](error::Result<Response> r) { promise->set_value(std::move(r)); });
  }
  // Results are awaited in send order, whatever order they finish in.
  for (auto& answer : answers) {
    auto result = answer.get();
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->body.size(), 100000u);
  }
}

}  // namespace
}  // namespace services::download
