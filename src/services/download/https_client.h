// The HTTPS client of one hop: one fresh libcurl handle with the download's fixed settings,
// pinned to the addresses checked for that hop, dropped when the hop ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/result.h"
#include "url/ip_address.h"

namespace services::download {

class HttpsClient {
 public:
  // `pinned_host`: the host name whose only addresses are `allowed` (no other lookup is made);
  // nullopt for a literal address host, which is connected directly and is then the one entry of
  // `allowed`. Fails with HTTP_CLIENT_FAILED and "builder error".
  static error::Result<HttpsClient> build(std::string url, std::optional<std::string> pinned_host,
                                          std::vector<url::IpAddress> allowed);

  HttpsClient(HttpsClient&&) noexcept;
  HttpsClient& operator=(HttpsClient&&) noexcept;
  ~HttpsClient();

  // The libcurl easy handle, owned by this client.
  void* handle() const;
  const std::string& url() const;
  // Whether a connection to `address` is one this hop may make.
  bool allows(const url::IpAddress& address) const;

 private:
  struct State;
  explicit HttpsClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace services::download
