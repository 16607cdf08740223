// Servers that stall: each request has 30 seconds from its start to the end of its body. These
// two take that long, so the download stage runs each in a process of its own, beside the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "download/test_world.h"
#include "runtime/runtime.h"
#include "services/download.h"

namespace services::download {
namespace {

class DownloadStall : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_OUTSIDE_TEST_WORLD(); }

  void expect_failure_after_the_time_limit(const std::string& url,
                                           const error::CommandError& expected) {
    const auto start = std::chrono::steady_clock::now();
    std::promise<error::Result<Body>> answer;
    fetch_limited(runtime, network, url, 1 << 20,
                  [&answer](error::Result<Body> result) { answer.set_value(std::move(result)); });
    auto result = answer.get_future().get();
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), expected);
    EXPECT_GE(waited, std::chrono::seconds(29));
    EXPECT_LT(waited, std::chrono::seconds(40));
  }

  runtime::Runtime runtime;
  Network network;
};

TEST_F(DownloadStall, BodyThatOutlastsTheTimeLimit) {
  expect_failure_after_the_time_limit("https://kestro.test/stall-body?size=1000&sent=10",
                                      {"DOWNLOAD_FAILED", "error decoding response body"});
}

TEST_F(DownloadStall, ServerThatNeverAnswers) {
  expect_failure_after_the_time_limit(
      "https://kestro.test/stall-head",
      {"DOWNLOAD_FAILED", "error sending request for url (https://kestro.test/stall-head)"});
}

}  // namespace
}  // namespace services::download
