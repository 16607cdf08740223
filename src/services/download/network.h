// The one network thread of the downloads: a libcurl multi handle that drives every hop's request
// at once, so that no download holds a thread while it waits on the network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "error/result.h"
#include "services/download/https_client.h"

namespace services::download {

// The final response of one hop. A response other than 200 is handed back right after its head,
// without its body; a 200 response carries its whole body.
struct Response {
  long status = 0;
  // The raw bytes of the first Location header, without surrounding whitespace.
  std::optional<std::string> location;
  std::vector<std::uint8_t> body;
};

// Called once on the network thread: it must only hand the result on.
using Completion = std::move_only_function<void(error::Result<Response>)>;

class Network {
 public:
  // Throws std::system_error, as std::thread does, when the thread cannot be created.
  Network();
  // The same without the exception: the system's text when the thread cannot be created.
  static error::Expected<std::unique_ptr<Network>, std::string> start();
  // Requests still running end with DOWNLOAD_FAILED before the thread stops.
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // Sends the GET of `client` and reads its response. A 200 body is held to `limit` bytes: a
  // declared length above it fails before any body byte is read, and the running total is checked
  // before each chunk is kept (DOWNLOAD_TOO_LARGE). A failed request or body stream, the
  // 30-second limit included, fails with DOWNLOAD_FAILED and the client's text. A connection
  // whose peer is not one of the client's allowed addresses is never used.
  void send(HttpsClient client, std::uint64_t limit, Completion done);

 private:
  struct Unstarted {};
  explicit Network(Unstarted);
  error::Expected<error::Unit, std::error_code> start_thread();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace services::download
