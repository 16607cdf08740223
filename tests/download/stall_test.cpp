// Servers that stall: each request has 30 seconds from its start to the end of its body. These
// two take that long, so the download stage runs each in a process of its own, beside the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "download/test_world.h"
#include "services/download/network.h"

namespace services::download {
namespace {

error::Result<Response> get(Network& network, const std::string& url) {
  auto client = HttpsClient::build(
      url, "kestro.test", {*parse_ip_address("100.64.0.2"), *parse_ip_address("2001:db8::2")});
  if (!client) return error::fail(client.error());
  std::promise<error::Result<Response>> answer;
  network.send(std::move(*client), 1 << 20,
               [&answer](error::Result<Response> result) { answer.set_value(std::move(result)); });
  return answer.get_future().get();
}

class DownloadStall : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_OUTSIDE_TEST_WORLD(); }
  Network network;
};

TEST_F(DownloadStall, BodyThatOutlastsTheTimeLimit) {
  const auto start = std::chrono::steady_clock::now();
  auto result = get(network, "https://kestro.test/stall-body?size=1000&sent=10");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), error::CommandError("DOWNLOAD_FAILED", "error decoding response body"));
  EXPECT_GE(waited, std::chrono::seconds(29));
  EXPECT_LT(waited, std::chrono::seconds(40));
}

TEST_F(DownloadStall, ServerThatNeverAnswers) {
  const auto start = std::chrono::steady_clock::now();
  auto result = get(network, "https://kestro.test/stall-head");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            error::CommandError("DOWNLOAD_FAILED",
                                "error sending request for url (https://kestro.test/stall-head)"));
  EXPECT_GE(waited, std::chrono::seconds(29));
  EXPECT_LT(waited, std::chrono::seconds(40));
}

}  // namespace
}  // namespace services::download
