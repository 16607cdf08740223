#include "services/download/https_client.h"

#include <curl/curl.h>

#include <algorithm>

#include "error/codes.h"
#include "services/download/address.h"

namespace services::download {
namespace {

constexpr long kRequestTimeoutMs = 30'000;
constexpr const char* kUserAgent = "VeruriRuraz/0.1";

}  // namespace

struct HttpsClient::State {
  std::string url;
  std::vector<url::IpAddress> allowed;
  CURL* easy = nullptr;
  // A DNS cache of this hop alone: without it, libcurl would put the pinned entries into the
  // cache of the multi handle, where a concurrent download of the same host name could meet them.
  CURLSH* dns = nullptr;
  curl_slist* resolve = nullptr;

  ~State() {
    // The handle first: a share still attached to a handle cannot be released.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (dns != nullptr) curl_share_cleanup(dns);
    if (resolve != nullptr) curl_slist_free_all(resolve);
  }
};

error::Result<HttpsClient> HttpsClient::build(std::string url,
                                              std::optional<std::string> pinned_host,
                                              std::vector<url::IpAddress> allowed) {
  auto state = std::make_unique<State>();
  state->url = std::move(url);
  state->allowed = std::move(allowed);
  const auto builder_error = [] {
    return error::fail(error::code::HTTP_CLIENT_FAILED, std::string_view("builder error"));
  };

  state->easy = curl_easy_init();
  state->dns = curl_share_init();
  if (state->easy == nullptr || state->dns == nullptr) return builder_error();
  if (curl_share_setopt(state->dns, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
    return builder_error();
  }

  if (pinned_host) {
    std::string entry = *pinned_host + ":443:";
    for (std::size_t i = 0; i < state->allowed.size(); ++i) {
      if (i != 0) entry += ',';
      entry += resolve_list_form(state->allowed[i]);
    }
    state->resolve = curl_slist_append(nullptr, entry.c_str());
    if (state->resolve == nullptr) return builder_error();
  }

  CURL* easy = state->easy;
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, state->url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy turns off every proxy, those named by the environment included.
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_HTTPGET, 1L);
  // Nothing of this hop may serve another: no connection, TLS session or address survives it.
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  set(CURLOPT_SHARE, state->dns);
  set(CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  // The body is returned exactly as received: no encoding is asked for and none undone.
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (state->resolve != nullptr) set(CURLOPT_RESOLVE, state->resolve);
  if (!ok) return builder_error();
  return HttpsClient(std::move(state));
}

HttpsClient::HttpsClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
HttpsClient::~HttpsClient() = default;

void* HttpsClient::handle() const {
  return state_->easy;
}
const std::string& HttpsClient::url() const {
  return state_->url;
}

bool HttpsClient::allows(const url::IpAddress& address) const {
  return std::find(state_->allowed.begin(), state_->allowed.end(), address) !=
         state_->allowed.end();
}

}  // namespace services::download
