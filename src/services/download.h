// The size-limited HTTPS download of manifests and artwork: the URL rule on every address,
// resolved addresses checked and pinned, redirects followed by hand (at most three), a byte limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "error/result.h"
#include "services/download/https_client.h"
#include "services/download/network.h"

namespace runtime {
class Runtime;
}
namespace url {
class Url;
}

namespace services::download {

using Body = std::vector<std::uint8_t>;

// Downloads `url` and hands `done` the body of the final 200 response: 1 to `limit` bytes, or the
// first failure, never a partial body. Never blocks the calling thread: name resolution runs on
// the runtime's blocking pool and the requests on `network`'s thread; `done` runs on a worker.
void fetch_limited(runtime::Runtime& runtime, Network& network, std::string url,
                   std::uint64_t limit, std::move_only_function<void(error::Result<Body>)> done);

// The client of one hop to `url`, which has passed the URL rule: a host name is resolved (on the
// blocking pool), every address passes the address filter and the name is pinned to them; a
// literal address is connected directly. `done` runs on a worker.
void client_for_url(runtime::Runtime& runtime, const url::Url& url,
                    std::move_only_function<void(error::Result<HttpsClient>)> done);

}  // namespace services::download
